"""The ellipsoids (by flattening, as doubles) and angles of the auxiliary-latitude
reference tables, shared by tools/rectifying-reference.py and tools/auxiliary-reference.py."""

ELLIPSOIDS = [
    ("WGS 84", 1.0 / 298.257223563),
    ("Clarke 1866", 1.0 - 6356583.8 / 6378206.4),
    ("Maupertuis 1738", 1.0 / 191.0),
    ("sphere", 0.0),
]
HALF_PI = 1.5707963267948966  # the double nearest pi/2
ANGLES = [0.0, 1e-300, 1e-10, 0.1, 0.5, 0.7853981633974483, 1.0, 1.3, 1.5, 1.5707963, HALF_PI, -0.5, -HALF_PI]
