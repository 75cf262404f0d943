# The reference overlap case (OverlapWorkload.h) in Godot 3.2's 2D physics server: one area
# with a circle of radius 0.1 per circle, each monitoring the others. Run as
#   godot3-server --no-window --fixed-fps 50 -s overlap.gd -- CIRCLES STEPS
# so that each frame holds one physics step of 0.02 s. CIRCLES is a text file from the
# benchmark, a line "x y vx vy" per circle, so the field is the one the other engines get. What is timed is the time from the end
# of one iteration (the areas moved) to the start of the next: the server's step and the
# monitor callbacks, with the frame loop's own idle work (measured with N = 0).
extends SceneTree

var shape
var areas = []
var velocities = []
var positions = []
var steps = 0
var steps_timed = 0
var iteration = 0
var last_end = 0
var timed_usec = 0
var starts = 0
var overlapping = 0

func _init():
	var args = OS.get_cmdline_args()
	var file = File.new()
	if file.open(args[args.size() - 2], File.READ) != OK:
		print("cannot read the circles")
		quit()
		return
	steps = int(args[args.size() - 1])
	var space = get_root().world_2d.space
	shape = Physics2DServer.circle_shape_create()
	Physics2DServer.shape_set_data(shape, 0.1)
	while not file.eof_reached():
		var f = file.get_line().split_floats(" ", false)
		if f.size() < 4:
			continue
		var p = Vector2(f[0], f[1])
		var area = Physics2DServer.area_create()
		Physics2DServer.area_set_space(area, space)
		Physics2DServer.area_add_shape(area, shape)
		Physics2DServer.area_set_monitorable(area, true)
		Physics2DServer.area_set_area_monitor_callback(area, self, "_on_area")
		Physics2DServer.area_set_transform(area, Transform2D(0.0, p))
		areas.append(area)
		positions.append(p)
		velocities.append(Vector2(f[2], f[3]))
	file.close()

func _on_area(status, _area, _id, _shape, _self_shape):
	# Each pair is told to both of its areas.
	if status == Physics2DServer.AREA_BODY_ADDED:
		starts += 1
		overlapping += 1
	else:
		overlapping -= 1

func _wrap(v, low, high):
	if v >= high:
		v -= high - low
	if v < low:
		v += high - low
	return v

func _iteration(_delta):
	var begin = OS.get_ticks_usec()
	iteration += 1
	# The step after the first iteration primes the overlaps; the ones after the second are timed.
	if iteration == 1:
		return false
	if iteration == 2:
		starts = 0
	else:
		timed_usec += begin - last_end
		steps_timed += 1
	if steps_timed >= steps:
		print("us_per_step %f starts_per_step %f pairs_overlapping %d" % [
			float(timed_usec) / max(1, steps_timed), starts / 2.0 / max(1, steps_timed),
			overlapping / 2])
		for area in areas:
			Physics2DServer.free_rid(area)
		Physics2DServer.free_rid(shape)
		quit()
		return true
	for i in range(areas.size()):
		var p = positions[i] + velocities[i] * 0.02
		p = Vector2(_wrap(p.x, -3.0, 3.0), _wrap(p.y, -5.2, 5.2))
		positions[i] = p
		Physics2DServer.area_set_transform(areas[i], Transform2D(0.0, p))
	last_end = OS.get_ticks_usec()
	return false
