#!/usr/bin/env python3
"""Generates the demo city (resources/city/shenyang.json).

The city is a street grid of 9 north-south streets ("...街") by 9 east-west streets ("...路"),
1.5 km apart, centred on the service centre. Bus lines run along the streets with a station every
750 m: on every crossing (named after its two streets) and half-way between crossings (named after a
landmark). A crossing served by several lines is one shared station, so lines meet there.

Run it from the repository root: python3 devserver/tools/make_city.py > resources/city/shenyang.json
The output is deterministic; docs/city-format.md describes the file.
"""
import hashlib
import json
import math
import sys

CENTER_LAT = 41.725297
CENTER_LNG = 123.476675
BLOCK_KM = 1.5            # distance between two parallel streets
KM_PER_DEG_LAT = 111.32
KM_PER_DEG_LNG = KM_PER_DEG_LAT * math.cos(math.radians(CENTER_LAT))
COURSE_STEP_KM = 0.25     # spacing of the course points between stations

# Grid coordinates run from -4 to 4 (column = west to east, row = south to north).
NS_STREETS = ["保工街", "兴华街", "南京街", "和平街", "青年大街", "文艺街", "长青街", "东望街", "滂江街"]
EW_STREETS = ["浑河路", "五里河路", "南塔路", "文化路", "市府路", "北陵路", "崇山路", "黄河路", "北站路"]

# Names of the line ends, by (column, row); they replace the crossing names there.
TERMINI = {
    (0, 4): "北站", (0, -4): "南塔",
    (-4, 0): "西塔", (4, 0): "东塔",
    (-4, 3): "于洪广场", (3, 3): "北行",
    (-3, -3): "工人村", (4, -3): "浑南新区",
    (-3, -4): "五里河", (-3, 3): "陵西",
    (3, -3): "长白岛", (3, 4): "虎石台",
    (-4, -1): "铁西广场", (1, 4): "黄河北大街",
    (4, 1): "东陵公园", (-1, -4): "奥体中心",
    (-2, 4): "塔湾", (2, -2): "五爱市场",
    (-2, 2): "皇姑屯", (2, 2): "大东门",
    (4, -4): "浑河桥", (-4, 2): "重工街",
    (-4, 4): "于洪新城", (4, 2): "万泉",
}

# Names of the stations half-way between two crossings, handed out in the order they are met.
LANDMARKS = [
    "市府广场", "太原街", "中山广场", "三好街", "惠工广场", "文化宫", "市图书馆",
    "第一医院", "体育中心", "科技馆", "大学城", "长途客运站", "省博物馆", "南运河",
    "老北市", "小河沿", "万柳塘", "二经街", "十一纬路", "南五马路", "北二马路", "西塔街",
    "新华广场", "和平广场", "铁路局", "电视塔", "万达广场", "兴工街口", "卫工街口", "艳粉街",
    "启工街口", "肇工街口", "重型机器厂", "冶炼厂", "工业展览馆", "劳动公园", "砂山", "马路湾",
    "集贤街", "陵东街", "怒江街口", "昆山路口", "珠江广场", "泰山路口", "淮河街口", "鸭绿江街口",
    "松山路口", "宁山路口", "岐山路口", "华山路口", "黑山路口", "嫩江街口", "方家栏", "二台子",
    "陈相屯", "新民屯", "大什字街", "小什字街", "草仓路口", "东中街", "大北关", "小北关",
    "津桥路口", "东站街", "长安路口", "东北大马路", "善邻路口", "小东路口", "二纬路口", "北大营",
    "望花街口", "榆林大街", "黎明广场", "文官屯", "上园路口", "东塔机场", "会展中心", "白塔堡",
    "全运村", "桃仙路口", "浑南广场", "营盘街", "富民桥", "长大铁路口", "沈辽路口", "卫工明渠",
    "丁香湖", "揽军路口", "细河路口", "大潘镇", "王家湾", "胜利南街", "苏家屯路口", "雪松路口",
    "农业大学", "师范大学", "药科大学", "建筑大学", "理工大学", "航空学院", "音乐学院", "美术学院",
    "儿童医院", "中医院", "口腔医院", "妇婴医院", "市政府", "邮政大楼", "电力大厦", "中心商场",
]

# Bus lines: number, grid turning points (column, row) of the first direction, service hours.
LINES = [
    ("113", [(0, 4), (0, -4)], "05:30", "21:30"),
    ("222", [(-4, 0), (4, 0)], "05:40", "22:00"),
    ("118", [(-4, 3), (3, 3)], "06:00", "21:00"),
    ("123", [(-3, -3), (4, -3)], "05:50", "21:40"),
    ("131", [(-3, -4), (-3, 3)], "06:10", "20:50"),
    ("136", [(3, -3), (3, 4)], "05:30", "22:30"),
    ("140", [(-4, -1), (1, -1), (1, 4)], "06:00", "21:30"),
    ("152", [(4, 1), (-1, 1), (-1, -4)], "05:45", "21:15"),
    ("165", [(-2, 4), (-2, 1), (2, 1), (2, -2)], "06:20", "20:30"),
    ("201", [(-2, 2), (-2, -2), (2, -2), (2, 2)], "05:30", "23:00"),
    ("215", [(4, -4), (4, -1), (-4, -1), (-4, 2)], "06:00", "21:00"),
    ("228", [(-4, 4), (-1, 4), (-1, 2), (4, 2)], "05:50", "22:10"),
]

# Named places that are not stations: (name, district, street of the address, column, row).
PLACES = [
    ("中街", "沈河区", "中街路", 1.35, 0.4),
    ("沈阳故宫", "沈河区", "沈阳路", 1.1, 0.25),
    ("北陵公园", "皇姑区", "泰山路", -0.6, 3.4),
    ("沈阳站", "和平区", "胜利大街", -2.35, 0.3),
    ("沈阳北站", "沈河区", "北站路", 0.4, 3.7),
    ("青年公园", "和平区", "青年大街", 0.3, -1.6),
    ("五里河公园", "和平区", "五里河路", 0.6, -3.3),
    ("奥林匹克体育中心", "浑南区", "青年大街", 0.35, -3.75),
    ("浑河森林公园", "浑南区", "浑河路", 2.6, -3.8),
    ("铁西万达广场", "铁西区", "兴华街", -3.4, -0.6),
    ("中山公园", "和平区", "三经街", -1.4, -0.35),
    ("辽宁省博物馆", "沈河区", "府前路", 0.55, 0.6),
    ("沈阳市图书馆", "皇姑区", "黄河路", -0.35, 2.45),
    ("东北大学", "和平区", "文化路", -0.55, -0.7),
    ("沈阳工人文化宫", "铁西区", "兴华街", -2.6, -1.4),
    ("太原街商业街", "和平区", "太原街", -1.7, 0.6),
    ("八一公园", "和平区", "南京街", -1.3, -1.3),
    ("万泉公园", "大东区", "长青街", 2.4, 1.6),
    ("沈阳世博园", "东陵区", "滂江街", 3.6, 1.35),
    ("长白岛森林公园", "和平区", "长白路", 2.55, -2.65),
]


def lat_of(row):
    return round(CENTER_LAT + row * BLOCK_KM / KM_PER_DEG_LAT, 6)


def lng_of(col):
    return round(CENTER_LNG + col * BLOCK_KM / KM_PER_DEG_LNG, 6)


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def half_steps(turns):
    """Grid points in half-blocks (station spacing) along the turning points, ends included."""
    points = [(turns[0][0] * 2, turns[0][1] * 2)]
    for (c0, r0), (c1, r1) in zip(turns, turns[1:]):
        if c0 != c1 and r0 != r1:
            raise ValueError("lines run along streets only")
        dc = (c1 > c0) - (c1 < c0)
        dr = (r1 > r0) - (r1 < r0)
        c, r = c0 * 2, r0 * 2
        while (c, r) != (c1 * 2, r1 * 2):
            c, r = c + dc, r + dr
            points.append((c, r))
    return points


def crossing_name(col, row):
    return NS_STREETS[col + 4] + EW_STREETS[row + 4]


def build(offset=(0, 0), prefix="", number_base=0):
    """The demo city's stations, lines and places, shifted by offset (in half-blocks: station spacing),
    with prefix before every station and place name and number_base added to every line number.
    Returns (stations by half-block point, lines, places)."""
    oc, orow = offset
    names = {}          # half-block point -> station name
    landmarks = iter(LANDMARKS)
    paths = [(num, half_steps(turns), start, end) for num, turns, start, end in LINES]
    for (col, row), name in TERMINI.items():
        names[(col * 2, row * 2)] = name
    for _, points, _, _ in paths:
        for c, r in points:
            if (c, r) in names:
                continue
            if c % 2 == 0 and r % 2 == 0:
                names[(c, r)] = crossing_name(c // 2, r // 2)
            else:
                names[(c, r)] = next(landmarks)
    names = {(c + oc, r + orow): prefix + name for (c, r), name in names.items()}
    paths = [(str(int(num) + number_base), [(c + oc, r + orow) for c, r in points], start, end)
             for num, points, start, end in paths]

    stations = {}
    for (c, r), name in names.items():
        if not any((c, r) in points for _, points, _, _ in paths):
            continue
        stations[(c, r)] = station(name, c, r)
    if len({s["name"] for s in stations.values()}) != len(stations):
        raise ValueError("station names must be unique")

    lines = []
    for num, points, start, end in paths:
        lines += line_pair(num, points, stations, start, end)

    station_names = {s["name"] for s in stations.values()}
    places = []
    for name, district, street, col, row in PLACES:
        if prefix + name in station_names:
            raise ValueError("place %s shares a station's name" % name)
        number = 10 + int(abs(col * 37 + row * 53)) % 190
        places.append({"name": prefix + name, "address": "%s%s%s%d号" % (prefix, district, street, number),
                       "lat": lat_of(row + orow / 2), "lng": lng_of(col + oc / 2)})
    return stations, lines, places


def station(name, c, r):
    """A station at half-block point (c, r)."""
    return {"uid": md5(name), "name": name, "lat": lat_of(r / 2), "lng": lng_of(c / 2)}


def line_pair(num, points, stations, start, end):
    """Both directions of a line along the half-block points, stopping at those that have a station."""
    stops = [p for p in points if p in stations]
    lines = []
    uids = [md5("velto-line:%s:%d" % (num, d))[:24] for d in range(2)]
    for d, pts in enumerate([points, list(reversed(points))]):
        first, last = stations[pts[0]]["name"], stations[pts[-1]]["name"]
        course = []
        for (c0, r0), (c1, r1) in zip(pts, pts[1:]):
            steps = round(BLOCK_KM / 2 / COURSE_STEP_KM)
            for k in range(steps):
                c = (c0 + (c1 - c0) * k / steps) / 2
                r = (r0 + (r1 - r0) * k / steps) / 2
                course.append([lat_of(r), lng_of(c)])
        course.append([lat_of(pts[-1][1] / 2), lng_of(pts[-1][0] / 2)])
        lines.append({
            "uid": uids[d],
            "name": "%s路(%s-%s)" % (num, first, last),
            "pairUid": uids[1 - d],
            "startTime": start,
            "endTime": end,
            "stations": [stations[p]["uid"] for p in (stops if d == 0 else list(reversed(stops)))],
            "course": course,
        })
    return lines


def city_json(stations, lines, places):
    return {
        "city": "沈阳",
        "center": {"lat": CENTER_LAT, "lng": CENTER_LNG},
        "stations": sorted(stations.values(), key=lambda s: (-s["lat"], s["lng"])),
        "lines": lines,
        "places": places,
    }


def main():
    json.dump(city_json(*build()), sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
