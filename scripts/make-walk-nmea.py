#!/usr/bin/env python3
"""Writes resources/city/walk.nmea: a rider's short walk in the demo city, one fix a second, replayed
by the location service. From 200 m south of the city centre north along the street for 300 m, then
east for 150 m, at 1.3 m/s.   python3 scripts/make-walk-nmea.py > resources/city/walk.nmea"""
import math

CENTER = (41.725297, 123.476675)
KM_LAT = 1 / 111.32
KM_LNG = 1 / (111.32 * math.cos(math.radians(CENTER[0])))
SPEED = 1.3  # m/s


def checksum(body):
    value = 0
    for ch in body:
        value ^= ord(ch)
    return "%02X" % value


def angle(value, degrees_width):
    hemisphere_value = abs(value)
    degrees = int(hemisphere_value)
    minutes = (hemisphere_value - degrees) * 60
    return "%0*d%07.4f" % (degrees_width, degrees, minutes)


def sentence(body):
    return "$%s*%s\r\n" % (body, checksum(body))


legs = [((-0.2, 0.0), (0.1, 0.0)), ((0.1, 0.0), (0.1, 0.15))]  # (north km, east km)
points = []
for (n1, e1), (n2, e2) in legs:
    meters = math.hypot(n2 - n1, e2 - e1) * 1000
    steps = int(meters / SPEED)
    for i in range(steps):
        t = i / steps
        points.append((n1 + (n2 - n1) * t, e1 + (e2 - e1) * t, 0 if e2 == e1 else 90))
points.append((legs[-1][1][0], legs[-1][1][1], 90))

out = []
for second, (north, east, course) in enumerate(points):
    lat = CENTER[0] + north * KM_LAT
    lng = CENTER[1] + east * KM_LNG
    hh, mm, ss = 8, second // 60, second % 60
    clock = "%02d%02d%02d.00" % (hh, mm, ss)
    lat_text, lng_text = angle(lat, 2), angle(lng, 3)
    knots = SPEED * 1.943844
    out.append(sentence("GPGGA,%s,%s,N,%s,E,1,08,0.9,52.0,M,0.0,M,," % (clock, lat_text, lng_text)))
    out.append(sentence("GPRMC,%s,A,%s,N,%s,E,%.2f,%.1f,131226,,,A" % (clock, lat_text, lng_text, knots, course)))
print("".join(out), end="")
