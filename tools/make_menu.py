#!/usr/bin/env python3
"""Writes the garage scene, assets/scenes/menu.json.

Run from the repo root: python3 tools/make_menu.py
The garage has a few hundred widgets laid out on a grid; writing them from one script keeps
the sizes, colours and the Menu script's references to them consistent. Edit this script,
not the JSON. Units are the UI canvas's: 1080 x 1920, y up, positions from the parent's centre.
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "scenes", "menu.json")

INK = "#17141f"
GOLD = "#f2c14e"
PALE = "#e8e6f2"
MUTED = "#9a98b0"
DARK_FACE = "#34324a"
COVER = "#262435"
SELECTED = "#ffffff"
UNSELECTED = "#6e6c84"
GREEN = "#2aa45e"
RED = "#cf2f43"
MODE_COLORS = ["#6fdc8c", "#ffd766", "#ff7a6b", "#c49bff"]  # Easy, Medium, Hard, Extreme


def fail(why):
    sys.exit("make_menu.py: " + why)


def read_cpp_rows(path, table, row):
    """The rows of a C++ table, which is the home of what it holds: a `table` regex matches the
    table and captures its declared size and its body; each line of the body must match `row`.
    Anything else stops the script, so the scene never goes out with values the game lacks."""
    with open(os.path.join(ROOT, path)) as f:
        text = f.read()
    m = re.search(table, text, re.S)
    if not m:
        fail("%s: the table is not where this script expects it" % path)
    rows = []
    for line in m.group(2).strip("\n").split("\n"):
        r = re.fullmatch(row, line.strip())
        if not r:
            fail("%s: cannot read the row %r" % (path, line.strip()))
        rows.append(r.groups())
    if len(rows) != int(m.group(1)):
        fail("%s: %d rows, the table declares %s" % (path, len(rows), m.group(1)))
    return rows


# The player's shot kinds by weapon number: the armory's names, pictures and prices.
SHOT_KINDS = [
    {"name": name, "picture": picture, "price": int(price), "does": does}
    for (_cls, name, _template, picture, price, _slot, _owned, does) in read_cpp_rows(
        "src/profile/ShotKinds.h",
        r"static constexpr std::array<Kind, (\d+)> All\{\{\n(.*?)\n\s*\}\};",
        r'\{"(\w+)", "([^"]+)", "(\w+)", "(\w+)", (\d+), (\d+|kNoSlot), (true|false), "([^"]+)"\},')
]

# The cars' names by number.
CAR_NAMES = [name for (name,) in read_cpp_rows(
    "src/menu/GarageCars.h",
    r"static constexpr std::array<std::string_view, (\d+)> Names\{\{\n(.*?)\n\s*\}\};",
    r'"(\w+)",')]


def read_prices(name, row):
    """A table of src/menu/GaragePrices.h, one tuple a row."""
    return read_cpp_rows("src/menu/GaragePrices.h",
                         r"static constexpr std::array<\w+, (\d+)> %s\{\{\n(.*?)\n\s*\}\};" % name,
                         row)


PRICE = r"\{(\d+), Paid::(Currency|Gems)\},"
ICONS = {"Currency": "icon_currency", "Gems": "icon_gem"}
CAR_PRICES = [int(amount) for amount, _ in read_prices("Cars", PRICE)]
GUN_PRICES = [int(amount) for amount, _ in read_prices("Guns", PRICE)]
# (points, price, icon) of each stat-point offer
STAT_PACKS = [(int(points), int(amount), ICONS[paid]) for points, amount, paid in
              read_prices("StatPacks", r"\{(\d+), \{(\d+), Paid::(Currency|Gems)\}\},")]
# (amount, icon) given and got
TRADE = [(int(amount), ICONS[paid]) for amount, paid in read_prices("Trade", PRICE)]
BOOST_PRICES = [(int(amount), ICONS[paid]) for amount, paid in read_prices("BoostLevels", PRICE)]

# The car's stats, in the order of every four-entry list of the garage; the operations the
# stat and boost buttons bind are named after them.
STAT_ROWS = read_cpp_rows(
    "src/menu/GarageStats.h", r"static constexpr std::array<Stat, (\d+)> All\{\{\n(.*?)\n\s*\}\};",
    r'\{"(\w+)", ProfileKeys::\w+, ProfileKeys::\w+, "([^"]+)", "([^"]+)"\},')
STATS = [name for (name, _effect, _boost) in STAT_ROWS]
# What a stat point and a boost level do, by stat.
STAT_EFFECTS = {name: effect for (name, effect, _boost) in STAT_ROWS}
BOOST_EFFECTS = {name: boost for (name, _effect, boost) in STAT_ROWS}


def read_pages():
    """The garage's pages in number order, from src/menu/MenuPage.h."""
    path = "src/menu/MenuPage.h"
    with open(os.path.join(ROOT, path)) as f:
        m = re.search(r"std::array<std::string_view, (\d+)> Names\{(.*?)\};", f.read(), re.S)
    if not m:
        fail("%s: the page names are not where this script expects them" % path)
    names = re.findall(r'"(\w+)"', m.group(2))
    if re.sub(r'"\w+"|[\s,]', "", m.group(2)) or len(names) != int(m.group(1)):
        fail("%s: cannot read the page names %r" % (path, m.group(2).strip()))
    return names


# The pages in number order; the garage's page objects, tabs and opening operations are named
# after them.
PAGES = read_pages()


def grouped(amount):
    """An amount as the garage writes it: "10,000"."""
    return "{:,}".format(amount)


MENU = "Menu"
# The advertising banner across the top of the garage (a phone's smart banner on this canvas):
# the top bar sits under it and the pages close up their rows to make room.
BANNER = 150
PAGES_HEIGHT = 1920 - 370


# ---------------------------------------------------------------- building blocks
def rect(x=0, y=0, w=100, h=100, stretch=False, amin=None, amax=None, pivot=None):
    if stretch:
        r = {"anchorMin": [0, 0], "anchorMax": [1, 1], "position": [x, y], "size": [w, h]}
    else:
        r = {"anchorMin": amin or [0.5, 0.5], "anchorMax": amax or [0.5, 0.5],
             "position": [x, y], "size": [w, h]}
    if pivot:
        r["pivot"] = pivot
    return r


def obj(name, layout, children=(), active=True, **components):
    o = {"name": name}
    if not active:
        o["active"] = False
    comps = {"RectLayout": layout}
    for k, v in components.items():
        comps[k] = v
    o["components"] = comps
    if children:
        o["children"] = list(children)
    return o


def image(color="#ffffff", sprite=None, raycast=False, **extra):
    i = {"color": color, "raycastTarget": raycast}
    if sprite:
        i["sprite"] = sprite
    i.update(extra)
    return i


def text(value, size=44, color=PALE, bold=False, align="center"):
    t = {"text": value, "fontSize": size, "color": color}
    if bold:
        t["bold"] = True
    if align != "center":
        t["align"] = align
    return t


def click(operation, argument=None, target=MENU, script=MENU):
    c = {"object": target, "script": script, "operation": operation}
    if argument is not None:
        c["argument"] = argument
    # Every button clicks audibly, after its own operation.
    return {"onClick": [c, {"object": "Effects", "script": "ButtonSound", "operation": "Play"}]}


def label(name, value, x, y, w, h, size=44, color=PALE, bold=False, align="center"):
    return obj(name, rect(x, y, w, h), Text=text(value, size, color, bold, align))


def picture(name, sprite, x, y, w, h, color="#ffffff", active=True, children=()):
    return obj(name, rect(x, y, w, h), children, active=active,
               Image=image(color, sprite, preserveAspect=True))


def button(name, x, y, w, h, operation, argument=None, caption=None, face="button_frame",
           color=GOLD, caption_color=INK, caption_size=48, children=(), target=MENU, script=MENU,
           disabled_tint=None):
    kids = list(children)
    if caption is not None:
        kids.insert(0, obj("Text", rect(0, 4, 0, 0, stretch=True),
                           Text=text(caption, caption_size, caption_color, bold=True)))
    b = click(operation, argument, target, script)
    if disabled_tint:
        b["disabledTint"] = disabled_tint
    return obj(name, rect(x, y, w, h), kids, Image=image(color, face, raycast=True), Button=b)


def price(name, icon, amount, x, y, size=36, color=INK, active=True):
    """An icon and a number side by side, centred on (x, y)."""
    digits = len(amount)
    width = digits * size * 0.62 + size + 12
    left = -width / 2
    return obj(name, rect(x, y, width, size + 8), [
        picture("Icon", icon, left + size / 2, 0, size, size),
        label("Amount", amount, left + size + 12 + digits * size * 0.31, 0, digits * size * 0.62 + 8,
              size + 8, size, color, True),
    ], active=active)


def heading(name, value, y, x=0, w=1000):
    return label(name, value, x, y, w, 70, 46, GOLD, True)


def panel(name, x, y, w, h, children=(), color="#ffffff"):
    return obj(name, rect(x, y, w, h), children, Image=image(color, "panel_frame"))


def play_button(y=-680):
    return button("PlayButton", 0, y, 560, 150, "StartGame", face="button_frame", color="#4fd27f",
                  children=[
                      picture("Icon", "play", -150, 2, 80, 80, INK),
                      label("Text", "PLAY", 40, 4, 300, 120, 72, INK, True),
                  ])


# ---------------------------------------------------------------- pages (area 1080 x 1550)
def car_page():
    rows = []
    for i, stat in enumerate(STATS):
        y = 430 - i * 225
        rows.append(panel("Stat" + stat, 0, y, 1000, 200, [
            picture("Icon", "stat_" + stat.lower(), -410, 0, 120, 120),
            label("Caption", stat.upper(), -170, 60, 300, 60, 44, PALE, True, "left"),
            label("Effect", STAT_EFFECTS[stat], -30, 12, 560, 40, 26, MUTED, False, "left"),
            obj("Bar", rect(-30, -48, 560, 44), [
                obj("Fill", rect(0, 0, -10, -10, stretch=True),
                    Image=image(MODE_COLORS[0], None, fill="horizontal", fillAmount=0)),
                obj("Frame", rect(0, 0, 0, 0, stretch=True), Image=image("#ffffff", "bar_frame")),
            ], Image=image("#1f1d2b")),
            label("Percent", "0%", 155, 60, 220, 60, 44, PALE, True, "right"),
            button("AddButton", 400, 0, 130, 130, "AddStat" + stat, face="icon_plus",
                   color=SELECTED),
        ]))
    return obj("CarPage", rect(stretch=True, w=0, h=0), [
        heading("Title", "CAR & STATS", 700),
        label("StatsText", "Stat points to spend: 0", 0, 610, 1000, 70, 48, "#ff0000", True),
        *rows,
        label("Hint", "Buy stat points in the shop", 0, -450, 1000, 60, 36, MUTED),
        play_button(),
    ], active=False)


def shop_page():
    cars = []
    for c in range(3):
        kids = [
            picture("Picture", "car%d_side" % c, 0, 45, 280, 140),
            label("Name", CAR_NAMES[c].upper(), 0, -50, 300, 50, 36, INK, True),
            obj("Price", rect(0, -105, 220, 64), [
                price("Tag", "icon_gem", str(CAR_PRICES[c]), 0, 0, 36) if c else
                label("Tag", "FREE", 0, 0, 200, 50, 36, INK, True),
            ], Image=image("#ffffff", "price_tag")),
            picture("Check", "check", 120, 115, 80, 80, active=(c == 0)),
        ]
        cars.append(button("Car%d" % c, -345 + c * 345, 505, 320, 300, "ShopCarButton%d" % c,
                           face="level_frame", color=SELECTED, children=kids))
    offers = []
    for o, (points, cost, icon) in enumerate(STAT_PACKS):
        amount, cost = "+%d" % points, grouped(cost)
        offers.append(button("Offer%d" % o, -345 + o * 345, 165, 320, 220, "ShopBuyStatsButton%d" % o,
                             face="level_frame", color=UNSELECTED, children=[
                                 label("Amount", amount, 0, 55, 300, 80, 68, INK, True),
                                 label("Caption", "STAT POINTS" if o else "STAT POINT", 0, -5, 300, 40,
                                       28, INK, True),
                                 obj("Price", rect(0, -65, 240, 64),
                                     [price("Tag", icon, cost, 0, 0, 34)],
                                     Image=image("#ffffff", "price_tag")),
                             ]))
    trade = button("Trade", -265, -190, 500, 260, "ShopTradeCurrencyButton", face="level_frame",
                   color=UNSELECTED, children=[
                       picture("Icon", "icon_trade", 0, 55, 120, 120),
                       price("Give", TRADE[0][1], grouped(TRADE[0][0]), -120, -60, 40),
                       label("Arrow", "\u2192", 0, -60, 60, 50, 44, INK, True),
                       price("Get", TRADE[1][1], grouped(TRADE[1][0]), 120, -60, 40),
                   ])
    # Each tier: its badge, whether it is held, and what it pays a day (Menu writes it from
    # the reward timer's table).
    vip = panel("Membership", 265, -190, 500, 260, [
        picture("Tier1", "vip1", -140, 55, 160, 80),
        picture("Tier2", "vip2", -140, -60, 160, 80),
        obj("Tier1Off", rect(90, 78, 280, 44), Text=text("not held", 30, MUTED)),
        picture("Tier1On", "check", 90, 78, 50, 50, active=False),
        obj("Tier1Reward", rect(90, 35, 290, 44), Text=text("", 22, PALE)),
        obj("Tier2Off", rect(90, -37, 280, 44), Text=text("not held", 30, MUTED)),
        picture("Tier2On", "check", 90, -37, 50, 50, active=False),
        obj("Tier2Reward", rect(90, -80, 290, 44), Text=text("", 22, PALE)),
    ])
    return obj("ShopPage", rect(stretch=True, w=0, h=0), [
        heading("CarsTitle", "CARS", 705),
        *cars,
        heading("StatsTitle", "STAT POINTS", 318),
        *offers,
        heading("TradeTitle", "TRADE", -15, -265, 500),
        heading("MembershipTitle", "MEMBERSHIP", -15, 265, 500),
        trade,
        vip,
        label("Hint", "Cars cost gems; stat points cost coins or gems", 0, -430, 1040, 60, 32, MUTED),
        label("MembershipHint", "Members get coins and gems every day", 265, -345, 500, 44, 26,
              MUTED),
        play_button(),
    ], active=False)


def options_page():
    def sound_row(name, y, operation, slider_op):
        return panel(name + "Row", 0, y, 1000, 220, [
            button(name + "Switch", -400, 0, 130, 130, operation, face="level_frame", color=DARK_FACE,
                   children=[picture(name + "Check", "check", 0, 0, 100, 100)]),
            label("Caption", name.upper(), -80, 55, 400, 60, 44, PALE, True, "left"),
            obj(name + "Slider", rect(90, -40, 640, 64),
                Slider={"min": 0, "max": 1, "value": 1,
                        "onValueChanged": [{"object": MENU, "script": MENU, "operation": slider_op}]}),
        ])
    return obj("OptionsPage", rect(stretch=True, w=0, h=0), [
        heading("Title", "OPTIONS", 700),
        sound_row("Music", 490, "Music", "MusicSliderFunction"),
        sound_row("Effects", 240, "Effects", "EffectsSliderFunction"),
        button("AchievementsButton", 0, 10, 640, 140, "AchievementsButton", children=[
            picture("Icon", "icon_trophy", -250, 2, 90, 90),
            label("Text", "ACHIEVEMENTS", 45, 4, 480, 110, 48, INK, True),
        ]),
        button("LeaderboardButton", 0, -160, 640, 140, "LeaderboardButton", children=[
            picture("Icon", "icon_leaderboard", -250, 2, 90, 90),
            label("Text", "LEADERBOARD", 45, 4, 480, 110, 48, INK, True),
        ]),
        button("ExitButton", 0, -360, 640, 130, "ExitGameButton", caption="QUIT GAME", color="#f26b6b"),
        label("Hint", "Esc or the back key also asks to quit", 0, -470, 1000, 60, 32, MUTED),
        play_button(),
    ], active=False)


def projectile_button(k, x, y, operation, in_popup=False):
    """A wide button: the projectile's picture on the left, its name and price on the right."""
    pic_children = []
    if k > 0:
        pic_children.append(obj("LockedImage", rect(0, 0, 80, 80), [
            picture("Image", "icon_gem", 115, -40, 40, 40, active=not in_popup),
            obj("Text", rect(175, -40, 90, 44), active=not in_popup,
                Text=text(str(SHOT_KINDS[k]["price"]), 34, INK, True)),
        ], Image=image("#ffffff", "padlock", preserveAspect=True)))
    # On the page an owned kind is not pressable but must not look disabled.
    b = button("Projectile%d" % k, x, y, 330, 170, operation or "", face="level_frame",
               color=SELECTED, disabled_tint=None if in_popup else "#ffffff", children=[
                   picture("Image", SHOT_KINDS[k]["picture"], -105, 0, 60, 120,
                           children=pic_children),
                   label("Name", SHOT_KINDS[k]["name"], 45, 48, 230, 50, 30, INK, True),
                   label("Does", SHOT_KINDS[k]["does"], 45, 8, 230, 48, 20, "#4a4760"),
               ])
    if operation is None:
        # Kind 0 is always owned: on the page its button is a picture, not a control.
        del b["components"]["Button"]
    return b


GUN_SLOT_POS = [(150, 0), (-150, 0), (150, 175), (-150, 175), (150, -175), (-150, -175)]


def armory_page():
    slots = []
    for g, (gx, gy) in enumerate(GUN_SLOT_POS):
        icon_children = []
        if g >= 2:
            icon_children = [
                picture("PriceImage", "icon_gem", -30, 0, 40, 40),
                obj("PriceText", rect(20, 0, 80, 44), Text=text(str(GUN_PRICES[g]), 32, PALE, True)),
            ]
        slots.append(obj("Gun%d" % g, rect(gx, gy, 130, 130), [
            obj("Image", rect(0, 0, 0, 0, stretch=True), [
                picture("Icon", "shot_player0", 0, 0, 40, 80, children=icon_children),
            ], Image=image("#ffffff", "gun_slot")),
        ], Image=image("#ffffff00", None, raycast=True),
            Button=click("ArmoryCarGunButton%d" % g)))
    projectiles = []
    for k in range(len(SHOT_KINDS)):
        op = "UnlockProjectile%d" % k if k else None
        projectiles.append(projectile_button(k, -350 + (k % 3) * 350, -215 - (k // 3) * 190, op))
    return obj("ArmoryPage", rect(stretch=True, w=0, h=0), [
        heading("Title", "ARMORY", 705),
        picture("CarPad", "car_pad", 0, 330, 640, 640),
        picture("CarImage", "car0_top", 0, 330, 250, 400),
        obj("GunSlots", rect(0, 330, 640, 640), slots),
        label("Hint", "Tap a gun slot to choose what it fires", 0, -25, 1000, 60, 34, MUTED),
        heading("ProjectilesTitle", "PROJECTILES", -95),
        *projectiles,
        label("Hint2", "Unlock projectile kinds in order", 0, -545, 1000, 50, 32, MUTED),
        play_button(),
    ], active=True)


def boosts_page():
    rows = []
    prices = [(icon, grouped(amount)) for amount, icon in BOOST_PRICES]
    for i, stat in enumerate(STATS):
        y = 450 - i * 230
        buttons = []
        for n in range(3):
            icon, cost = prices[n]
            buttons.append(button("Level%d" % (n + 1), -20 + n * 190, -22, 175, 140,
                                  "Boost%sButton%d" % (stat, n + 1), face="level_frame", color=UNSELECTED,
                                  children=[
                                      label("Caption", "LV %d" % (n + 1), 0, 30, 160, 50, 36, INK, True),
                                      price("Price", icon, cost, 0, -30, 30),
                                  ]))
        rows.append(panel("Boost" + stat, 0, y, 1000, 210, [
            picture("Icon", "boost_" + stat.lower(), -410, 10, 110, 110),
            label("Caption", stat.upper(), -410, -75, 200, 44, 32, PALE, True),
            label("Effect", BOOST_EFFECTS[stat], 170, 74, 580, 40, 26, MUTED),
            *buttons,
        ]))
    return obj("BoostsPage", rect(stretch=True, w=0, h=0), [
        heading("Title", "BOOSTS", 705),
        label("Subtitle", "Paid again at every level start", 0, 630, 1000, 60, 36, MUTED),
        *rows,
        label("Hint", "Tap a chosen boost again to take it off", 0, -450, 1000, 60, 32, MUTED),
        play_button(),
    ], active=False)


def level_slot(i):
    col, row = i % 5, i // 5
    x, y = -404 + col * 202, 420 - row * 215
    return obj("Level%d" % (i + 1), rect(x, y, 190, 190), [
        button("Button", 0, 0, 190, 190, "LevelSelect", i + 1, face="level_frame", color=DARK_FACE,
               children=[obj("Number", rect(0, 0, 0, 0, stretch=True),
                             Text=text(str(i + 1), 80, MODE_COLORS[0], True))]),
        obj("LockCover", rect(0, 0, 190, 190), [
            picture("Padlock", "padlock", 0, 0, 90, 90),
        ], Image=image(COVER, "level_frame", raycast=True)),
        # After the cover, so that a locked level still shows that it is today's special.
        picture("DailyRewardImage", "daily_reward", 62, 62, 70, 70, active=False),
        picture("WonImage", "icon_star", -62, 62, 62, 62, active=False),
    ])


def level_select_page():
    extreme = obj("Extreme", rect(0, 300, 760, 420), [
        button("Button", 0, 0, 760, 420, "LevelSelect", 11, face="level_frame", color=DARK_FACE,
               children=[
                   picture("Emblem", "mode_extreme", 0, 70, 200, 200),
                   label("Text", "ENDLESS BATTLE", 0, -95, 700, 80, 60, MODE_COLORS[3], True),
                   label("Note", "waves and bosses until the car is lost", 0, -160, 700, 50, 30, PALE),
               ]),
        obj("LockCover", rect(0, 0, 760, 420), [
            picture("Padlock", "padlock", 0, 40, 140, 140),
            label("Text", "Win Hard level 10 to open", 0, -110, 700, 60, 38, PALE, True),
        ], Image=image(COVER, "level_frame", raycast=True)),
        picture("DailyRewardImage", "daily_reward", 330, 160, 70, 70, active=False),
    ], active=False)
    return obj("LevelSelectPage", rect(stretch=True, w=0, h=0), [
        obj("Title", rect(0, 690, 560, 130), Text=text("Easy", 96, MODE_COLORS[0], True)),
        button("PreviousMode", -410, 690, 150, 150, "ModeSelectButtons", False, face="arrow_left",
               color=MODE_COLORS[0]),
        button("NextMode", 410, 690, 150, 150, "ModeSelectButtons", True, face="arrow_right",
               color=MODE_COLORS[0]),
        label("Subtitle", "Choose a level", 0, 575, 1000, 60, 36, MUTED),
        obj("Levels", rect(0, 0, 1080, 1000), [level_slot(i) for i in range(10)] + [extreme]),
        # Shown only while the mode on the page has a special level left today.
        obj("SpecialNote", rect(0, -90, 1000, 70), [
            picture("RewardIcon", "daily_reward", -355, 0, 70, 70),
            label("RewardText", "today's special level: richer pick-ups", 40, 0, 700, 60, 34, PALE,
                  False, "left"),
        ]),
        label("CostText", "Chosen boosts are paid when a level starts", 0, -190, 1000, 60, 34, MUTED),
        button("BackButton", 0, -680, 460, 150, "LevelSelectBackButton", caption="BACK",
               color=MODE_COLORS[0], caption_size=60),
    ], active=False)


# ---------------------------------------------------------------- bars and pop-ups
def top_bar():
    return obj("TopBar", rect(0, -BANNER, 0, 160, amin=[0, 1], amax=[1, 1], pivot=[0.5, 1]), [
        obj("Edge", rect(0, 0, 0, 6, amin=[0, 0], amax=[1, 0], pivot=[0.5, 0]), Image=image(GOLD)),
        picture("GemsIcon", "icon_gem", -480, 0, 80, 80),
        obj("GemsText", rect(-280, 0, 300, 90), Text=text("0", 52, PALE, True, "left")),
        picture("CurrencyIcon", "icon_currency", -90, 0, 80, 80),
        obj("CurrencyText", rect(120, 0, 330, 90), Text=text("0", 52, PALE, True, "left")),
        button("AchievementsButton", 355, 0, 110, 110, "AchievementsButton", face="level_frame",
               color=DARK_FACE, children=[picture("Icon", "icon_trophy", 0, 0, 76, 76)]),
        button("LeaderboardButton", 475, 0, 110, 110, "LeaderboardButton", face="level_frame",
               color=DARK_FACE, children=[picture("Icon", "icon_leaderboard", 0, 0, 76, 76)]),
        notice(),
    ], Image=image("#1f1d2b", raycast=True))


# Every page but the last, the level select, has a tab: its object, the operation that opens
# the page, its icon and its caption.
TABS = [(page + "Tab", page, "tab_" + page.lower(), page.upper()) for page in PAGES[:-1]]


def tab_bar():
    tabs = []
    for i, (name, op, icon, caption) in enumerate(TABS):
        tabs.append(button(name, -432 + i * 216, -5, 206, 180, op, face="tab_frame", color=UNSELECTED,
                           children=[
                               picture("Icon", icon, 0, 22, 96, 96),
                               label("Label", caption, 0, -58, 200, 44, 30, INK, True),
                           ]))
    return obj("TabBar", rect(0, 0, 0, 210, amin=[0, 0], amax=[1, 0], pivot=[0.5, 0]), [
        obj("Edge", rect(0, 0, 0, 6, amin=[0, 1], amax=[1, 1], pivot=[0.5, 1]), Image=image(GOLD)),
        *tabs,
    ], Image=image("#1f1d2b", raycast=True))


def notice():
    """The garage's short notice ("Not enough gems"); Menu shows it. For its moment it covers the
    top bar above the bar's edge, and no page's heading or row."""
    return obj("Notice", rect(0, 3, 0, -6, stretch=True), [
        obj("Text", rect(0, 0, -30, -10, stretch=True), Text=text("", 46, "#ffffff", True)),
    ], active=False, Image=image("#7a1c1c"))


def yes_no(yes_op, no_op, y, yes="YES", no="NO", target=MENU, script=MENU):
    return [
        button("YesButton", -200, y, 340, 130, yes_op, caption=yes, color="#4fd27f", target=target,
               script=script),
        button("NoButton", 200, y, 340, 130, no_op, caption=no, color="#f26b6b", target=target,
               script=script),
    ]


def window(name, w, h, children, active=False):
    return obj(name, rect(0, 0, w, h), children, active=active, Image=image("#ffffff", "panel_frame",
                                                                               raycast=True))


def popups():
    choice = []
    for k in range(len(SHOT_KINDS)):
        col, row = k % 2, k // 2
        choice.append(projectile_button(k, -190 + col * 380, 170 - row * 195,
                                        "PopUpBrojectileButton%d" % k, in_popup=True))
    windows = [
        window("Window0", 600, 400, []),
        window("Window1", 900, 980, [
            label("Title", "CHOOSE WHAT THIS GUN FIRES", 0, 400, 840, 70, 40, GOLD, True),
            label("Note", "a kind two guns already fire is not offered", 0, 335, 840, 50, 28, MUTED),
            obj("Buttons", rect(0, 0, 900, 700), choice),
            button("CloseButton", 0, -400, 360, 120, "ClosePopup", caption="CLOSE", color=PALE),
        ]),
        window("Window2", 900, 680, [
            label("Title", "NEW CAR", 0, 262, 840, 80, 56, GOLD, True),
            label("Name", CAR_NAMES[1], 0, 192, 840, 60, 48, PALE, True),
            picture("CarImage", "car1_side", 0, 45, 520, 220),
            obj("PriceLine", rect(0, -110, 800, 80), [
                obj("Text", rect(-30, 0, 600, 80),
                    Text=text("Purchase for %d " % CAR_PRICES[1], 48, PALE, True)),
                picture("Icon", "icon_gem", 250, 0, 64, 64),
            ]),
            *yes_no("BuyCarYes", "BuyCarNo", -240),
        ]),
        window("Window3", 900, 600, [
            label("Title", "Buy %d Stat Point" % STAT_PACKS[0][0], 0, 190, 840, 90, 60, GOLD, True),
            obj("Text", rect(-40, 30, 500, 90),
                Text=text(grouped(STAT_PACKS[0][1]) + " ", 60, PALE, True)),
            picture("Icon", STAT_PACKS[0][2], 200, 30, 80, 80),
            *yes_no("BuyStatsYes", "BuyStatsNo", -190),
        ]),
        window("Window4", 900, 600, [
            label("Question", "Unlock Gun?", 0, 190, 840, 90, 60, GOLD, True),
            obj("Text", rect(-40, 30, 500, 90), Text=text(str(GUN_PRICES[2]), 60, PALE, True)),
            picture("Icon", "icon_gem", 200, 30, 80, 80),
            *yes_no("PopUpUnlockItemsButtonYes", "PopUpUnlockItemsButtonNo", -190),
        ]),
        obj("Window5", rect(0, 0, 10, 10), active=False),
        window("Window6", 900, 520, [
            label("Title", "QUIT THE GAME?", 0, 160, 840, 90, 64, GOLD, True),
            label("Note", "Your garage is saved.", 0, 55, 840, 60, 40, PALE),
            *yes_no("PopUp6ButtonYes", "PopUp6ButtonNo", -150, "QUIT", "STAY"),
        ]),
    ]
    return obj("PopUp", rect(0, 0, 0, 0, stretch=True), windows, active=False,
               Image=image("#000000b0", raycast=True))


def rate_prompt():
    stars = [picture("Star%d" % i, "icon_star", -220 + i * 110, 60, 90, 90) for i in range(5)]
    return obj("RatePrompt", rect(0, 0, 0, 0, stretch=True), [
        window("Panel", 900, 760, [
            label("Title", "ENJOYING THE GAME?", 0, 290, 840, 90, 60, GOLD, True),
            label("Note", "Tell others in the store!", 0, 195, 840, 60, 42, PALE),
            *stars,
            button("RateButton", 0, -105, 620, 130, "Buttons", 0, caption="RATE NOW", color="#4fd27f",
                   target="Canvas/RatePrompt", script="RateGame"),
            button("LaterButton", -170, -265, 300, 120, "Buttons", 2, caption="NOT NOW", color=PALE,
                   caption_size=42, target="Canvas/RatePrompt", script="RateGame"),
            button("NeverButton", 170, -265, 300, 120, "Buttons", 1, caption="NEVER", color=PALE,
                   caption_size=42, target="Canvas/RatePrompt", script="RateGame"),
        ], active=True),
    ], active=False, Image=image("#000000b0", raycast=True))


# ---------------------------------------------------------------- the scene
def make_room(pages):
    # Rows move closer together; each row keeps its own layout.
    k = (PAGES_HEIGHT - BANNER) / PAGES_HEIGHT
    def close_up(rows):
        for row in rows:
            lay = row["components"]["RectLayout"]
            if lay["anchorMin"] == [0.5, 0.5] and lay["anchorMax"] == [0.5, 0.5]:
                lay["position"][1] = round(lay["position"][1] * k)
            # The level grid spans the page: its rows are the page's rows.
            if row["name"] == "Levels":
                close_up(row.get("children", []))
    for page in pages["children"]:
        close_up(page.get("children", []))
    return pages


def scene():
    builders = {"Car": car_page, "Shop": shop_page, "Options": options_page,
                "Armory": armory_page, "Boosts": boosts_page, "LevelSelect": level_select_page}
    if sorted(builders) != sorted(PAGES) or PAGES[-1] != "LevelSelect":
        fail("the pages of src/menu/MenuPage.h %s are not the ones this script lays out" % PAGES)
    pages = make_room(obj("Pages", rect(0, 25 - BANNER / 2, 0, -370 - BANNER, stretch=True),
                          [builders[page]() for page in PAGES]))
    canvas = obj("Canvas", rect(0, 0, 0, 0, stretch=True), [
        obj("Background", rect(0, 0, 0, 0, stretch=True), Image=image("#ffffff", "garage_floor")),
        # The pop-ups after the rate prompt: the exit question, which the back key opens over
        # anything, is drawn over its card and dims it.
        pages, top_bar(), tab_bar(), rate_prompt(), popups(),
    ], Canvas={"sortOrder": 0})
    canvas["scripts"] = []
    rp = next(c for c in canvas["children"] if c["name"] == "RatePrompt")
    rp["scripts"] = [{"class": "RateGame", "fields": {}}]

    P = "Canvas/Pages/"
    W = "Canvas/PopUp/"
    fields = {
        "ColorSelected": SELECTED,
        "ColorUnselected": UNSELECTED,
        "Menus": [P + page + "Page" for page in PAGES],
        "MenuButtonImages": ["Canvas/TabBar/" + t[0] for t in TABS],
        "CurrencyText": "Canvas/TopBar/CurrencyText",
        "GemsText": "Canvas/TopBar/GemsText",
        "PopUp": "Canvas/PopUp",
        "PopUpWindow": [W + "Window%d" % i for i in range(7)],
        "MusicSlider": P + "OptionsPage/MusicRow/MusicSlider",
        "EffectsSlider": P + "OptionsPage/EffectsRow/EffectsSlider",
        "MusicCheck": P + "OptionsPage/MusicRow/MusicSwitch/MusicCheck",
        "EffectsCheck": P + "OptionsPage/EffectsRow/EffectsSwitch/EffectsCheck",
        "RateGameObject": "Canvas/RatePrompt",
        "TopBarLayout": "Canvas/TopBar",
        "PagesLayout": "Canvas/Pages",
        "Notice": "Canvas/TopBar/Notice",
        "NoticeText": "Canvas/TopBar/Notice/Text",
        # car and stats
        "StatsText": P + "CarPage/StatsText",
        "StatsImages": [P + "CarPage/Stat%s/Bar/Fill" % s for s in STATS],
        "CarStatPercentText": [P + "CarPage/Stat%s/Percent" % s for s in STATS],
        "AddStatsButtons": [P + "CarPage/Stat%s/AddButton" % s for s in STATS],
        # shop
        "ShopCarButtons": [P + "ShopPage/Car%d" % c for c in range(3)],
        "CarSpritesSideways": ["car%d_side" % c for c in range(3)],
        "ShopPopUpCarImage": W + "Window2/CarImage",
        "ShopPopUpText": W + "Window2/PriceLine/Text",
        "ShopPopUpCarName": W + "Window2/Name",
        "ShopBuyStatsButtons": [P + "ShopPage/Offer%d" % o for o in range(3)],
        "ShopPopUpBuyStatsText": [W + "Window3/Title", W + "Window3/Text"],
        "ShopPopUpBuyStatsImage": W + "Window3/Icon",
        "ShopPopUpBuyStatsSprites": ["icon_currency", "icon_gem"],
        "ShopTradeCurrency": P + "ShopPage/Trade",
        "VIPCheckMarks": [P + "ShopPage/Membership/" + n for n in
                          ["Tier1Off", "Tier1On", "Tier2Off", "Tier2On"]],
        "MembershipRewardTexts": [P + "ShopPage/Membership/Tier%dReward" % t for t in (1, 2)],
        # armory
        "ArmoryCarImage": P + "ArmoryPage/CarImage",
        "CarSprites": ["car%d_top" % c for c in range(3)],
        "ArmoryCarGunButtons": [P + "ArmoryPage/GunSlots/Gun%d" % g for g in range(6)],
        "ArmoryBottomProjectileButtons": [P + "ArmoryPage/Projectile%d" % k
                                          for k in range(len(SHOT_KINDS))],
        "ProjectileSprites": [k["picture"] for k in SHOT_KINDS],
        "PopUpProjectileButtons": [W + "Window1/Buttons/Projectile%d" % k
                                   for k in range(len(SHOT_KINDS))],
        "PopUpUnlockQuestionText": W + "Window4/Question",
        "PopUpUnlockPriceText": W + "Window4/Text",
        "PopUpUnlockPriceImage": W + "Window4/Icon",
        # boosts
        **{"Boost" + s: [P + "BoostsPage/Boost%s/Level%d" % (s, n) for n in (1, 2, 3)] for s in STATS},
        # level select
        "ModeColor": MODE_COLORS,
        "LevelSelectTextItems": [P + "LevelSelectPage/Title"] +
                                [P + "LevelSelectPage/Levels/Level%d/Button/Number" % (i + 1)
                                 for i in range(10)],
        "ModeDirectionButtons": [P + "LevelSelectPage/PreviousMode", P + "LevelSelectPage/NextMode",
                                 P + "LevelSelectPage/BackButton"],
        "LevelButtonObjects": [P + "LevelSelectPage/Levels/Level%d" % (i + 1) for i in range(10)] +
                              [P + "LevelSelectPage/Levels/Extreme"],
        "LevelLockCovers": [P + "LevelSelectPage/Levels/Level%d/LockCover" % (i + 1) for i in range(10)] +
                           [P + "LevelSelectPage/Levels/Extreme/LockCover"],
        "SpecialLevelNote": P + "LevelSelectPage/SpecialNote",
    }
    return {"objects": [
        canvas,
        {"name": MENU, "scripts": [{"class": "Menu", "fields": fields}]},
        {"name": "Music",
         "components": {"AudioSource": {"clip": "music", "loop": True, "playOnAwake": True}},
         "scripts": [{"class": "MusicControl", "fields": {"MusicAudio": "Music"}}]},
        {"name": "Effects",
         "components": {"AudioSource": {"clip": "click"}},
         "scripts": [{"class": "EffectsControl", "fields": {"EffectsAudio": "Effects"}},
                     {"class": "ButtonSound", "fields": {"Source": "Effects"}}]},
    ]}


def main():
    with open(OUT, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
