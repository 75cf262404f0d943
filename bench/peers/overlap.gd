# The reference overlap case (OverlapWorkload.h) in Godot 3.2's 2D physics server: one area
# with a circle per circle of the case, each monitoring the others. Run as
#   godot3-server --no-window --fixed-fps 50 -s overlap.gd -- CIRCLES STEPS SCALE
# so that each frame holds one physics step of 0.02 s. CIRCLES is a text file from the
# benchmark, a line "x y vx vy" per circle, so the field is the one the other engines get;
# SCALE multiplies every length, so that the broadphase's cells (physics/2d/cell_size, a whole
# number, in the project.godot beside this script) can be as small as the circles. Timed, in
# Godot's own clock: handing each area its new place (area_set_transform, where the broadphase
# moves it between cells) and what follows up to the next iteration: the server's step, the
# monitor callbacks and the frame loop's own idle work. The new places are worked out untimed.
extends SceneTree

var scale = 1.0
var areas = []
var velocities = []
var positions = []
var shape
var steps = 0
var steps_timed = 0
var iteration = 0
var moved = 0
var transforms_usec = 0
var timed_usec = 0
var starts = 0
var overlapping = 0

func _init():
	var args = OS.get_cmdline_args()
	var file = File.new()
	if file.open(args[args.size() - 3], File.READ) != OK:
		print("cannot read the circles")
		quit()
		return
	steps = int(args[args.size() - 2])
	scale = float(args[args.size() - 1])
	var space = get_root().world_2d.space
	shape = Physics2DServer.circle_shape_create()
	Physics2DServer.shape_set_data(shape, 0.1 * scale)
	while not file.eof_reached():
		var f = file.get_line().split_floats(" ", false)
		if f.size() < 4:
			continue
		var p = Vector2(f[0], f[1]) * scale
		var area = Physics2DServer.area_create()
		Physics2DServer.area_set_space(area, space)
		Physics2DServer.area_add_shape(area, shape)
		Physics2DServer.area_set_monitorable(area, true)
		Physics2DServer.area_set_area_monitor_callback(area, self, "_on_area")
		Physics2DServer.area_set_transform(area, Transform2D(0.0, p))
		areas.append(area)
		positions.append(p)
		velocities.append(Vector2(f[2], f[3]) * scale)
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
	if iteration == 2:
		starts = 0
	elif iteration > 2:
		timed_usec += begin - moved
		steps_timed += 1
	if steps_timed >= steps:
		var n = max(1, steps_timed)
		print("us_per_step %f us_transforms %f starts_per_step %f pairs_overlapping %d" % [
			float(timed_usec) / n, float(transforms_usec) / n, starts / 2.0 / n, overlapping / 2])
		for area in areas:
			Physics2DServer.free_rid(area)
		Physics2DServer.free_rid(shape)
		quit()
		return true
	var high = Vector2(3.0, 5.2) * scale
	for i in range(areas.size()):
		var p = positions[i] + velocities[i] * 0.02
		positions[i] = Vector2(_wrap(p.x, -high.x, high.x), _wrap(p.y, -high.y, high.y))
	var handing = OS.get_ticks_usec()
	for i in range(areas.size()):
		Physics2DServer.area_set_transform(areas[i], Transform2D(0.0, positions[i]))
	moved = OS.get_ticks_usec()
	if iteration > 1:
		timed_usec += moved - handing
		transforms_usec += moved - handing
	return false
