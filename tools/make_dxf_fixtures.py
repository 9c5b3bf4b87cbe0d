#!/usr/bin/python3
# Writes the DXF files of the DXF reader's tests with ezdxf, a writer we
# did not make (python3-ezdxf): texts in the code pages of the versions,
# entities in mirrored and tilted object coordinate systems, hatches with
# every kind of edge, paper space and layouts, bytes after "EOF". The files
# are kept in the tree (they are also the reader's fuzz seeds); the tests
# compare our reading of them with ezdxf's.
#
#   tools/make_dxf_fixtures.py rasterctl/vector/corpus/dxf_reader
import math
import sys

import ezdxf

folder = sys.argv[1]
LONG = "ä" * 300  # cut at 255 characters, never inside a character


def texts(version, name, codepage=None):
    doc = ezdxf.new(version)
    if codepage:
        doc.encoding = codepage
    doc.layers.add("Wände")
    msp = doc.modelspace()
    msp.add_text("Küche", dxfattribs={"insert": (1, 2), "height": 0.25, "layer": "Wände"})
    msp.add_text("Łódź – Straße", dxfattribs={"insert": (3, 4), "height": 0.5})
    msp.add_text(LONG, dxfattribs={"insert": (5, 6), "height": 0.5})
    doc.saveas(f"{folder}/{name}")


texts("R12", "ezdxf_texts_r12.dxf")
texts("R2000", "ezdxf_texts_r2000.dxf")
texts("R2007", "ezdxf_texts_r2007.dxf")
texts("R2000", "ezdxf_texts_cp1250.dxf", "cp1250")

# Object coordinate systems: seen from below (0, 0, -1) and tilted.
doc = ezdxf.new("R2000")
msp = doc.modelspace()
below = {"extrusion": (0, 0, -1)}
tilted = {"extrusion": (0, 1, 1)}
msp.add_circle((10, 5), 2, dxfattribs=below)
msp.add_arc((20, 5), 3, 10, 80, dxfattribs=below)
msp.add_lwpolyline(
    [(0, 0, 0, 0, 0), (4, 0, 0, 0, 0.5), (4, 3, 0, 0, 0)],
    format="xyseb",
    close=True,
    dxfattribs={**below, "elevation": 2},
)
msp.add_text("Spiegel", dxfattribs={**below, "insert": (7, 8), "height": 0.5, "rotation": 30})
msp.add_polyline2d([(30, 0), (34, 0), (34, 4)], close=True, dxfattribs=below)
msp.add_solid([(40, 0), (42, 0), (40, 2), (42, 2)], dxfattribs=below)
msp.add_circle((0, 0), 1, dxfattribs=tilted)
msp.add_lwpolyline([(50, 0), (54, 0), (54, 3)], close=True, dxfattribs=tilted)
doc.saveas(f"{folder}/ezdxf_extrusion.dxf")

# Hatch edges: a line, a circular arc of radius 5, a spline and an
# elliptic arc in one path; a clockwise arc and ellipse in a second; a
# mirrored hatch.
doc = ezdxf.new("R2000")
msp = doc.modelspace()
hatch = msp.add_hatch()
path = hatch.paths.add_edge_path()
path.add_line((0, 0), (10, 0))
path.add_arc((10, 5), 5, -90, 90)
path.add_spline(
    control_points=[(10, 10), (7, 12), (3, 8), (0, 10)],
    knot_values=[0, 0, 0, 0, 2.5, 2.5, 2.5, 2.5],
    degree=3,
)
path.add_ellipse((0, 5), (0, 5), 0.4, 0, 180)
path = hatch.paths.add_edge_path()
path.add_line((30, 0), (40, 0))
path.add_arc((40, 5), 5, 270, 90, ccw=False)
path.add_ellipse((35, 10), (5, 0), 0.5, 0, 180, ccw=False)
path.add_line((30, 10), (30, 0))
mirrored = msp.add_hatch(dxfattribs={"extrusion": (0, 0, -1)})
path = mirrored.paths.add_edge_path()
path.add_line((60, 0), (70, 0))
path.add_arc((70, 5), 5, -90, 90)
path.add_line((70, 10), (60, 0))
poly = msp.add_hatch()
poly.paths.add_polyline_path([(80, 0, 0), (90, 0, 1), (90, 10, 0)], is_closed=True)
doc.saveas(f"{folder}/ezdxf_hatch_edges.dxf")

# Model space, paper space and a second layout.
doc = ezdxf.new("R2000")
doc.modelspace().add_line((0, 0), (5, 5))
doc.layout("Layout1").add_line((100, 100), (105, 105))
doc.layouts.new("Plan 2").add_circle((200, 200), 4)
doc.saveas(f"{folder}/ezdxf_layouts.dxf")
doc = ezdxf.new("R12")
doc.modelspace().add_line((0, 0), (5, 5))
doc.layout("Layout1").add_line((100, 100), (105, 105))
doc.saveas(f"{folder}/ezdxf_layouts_r12.dxf")

# Bytes after the end of the file.
doc = ezdxf.new("R12")
doc.modelspace().add_line((1, 1), (2, 3))
doc.saveas(f"{folder}/ezdxf_after_eof.dxf")
with open(f"{folder}/ezdxf_after_eof.dxf", "ab") as f:
    f.write(b"\x00\x1a\r\nnot a group\r\n")
