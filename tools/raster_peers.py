#!/usr/bin/env python3
"""Raster and PDF files written by public tools, read by the raster engine
and compared with the tools' own decodes.

  tools/raster_peers.py make FOLDER            writes the files into FOLDER
  tools/raster_peers.py check FOLDER [DUMP]    reads each through DUMP
                                               (build/release/tools/dump_raster)
                                               and compares it with the peer

The files come from ImageMagick (convert), libtiff's tools, vips, img2pdf,
ghostscript, LibreOffice, qpdf and tiff2pdf, each run with an argument
vector; nothing is downloaded. A raster file is compared with ImageMagick's
reading of it (on white), a PDF page with pdftoppm's rendering at the size
the engine made. "check" prints one line per file and image: the kind, what
the engine made of it and the share of pixels that differ by more than the
tolerance (lossy files may differ by a few steps); pictures that differ are
kept as FOLDER/diff/<name>.ours.png and .peer.png. A developer tool: no test
runs it.
"""

import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_DUMP = os.path.join(ROOT, "build", "release", "tools", "dump_raster")


def run(argv, **kw):
    return subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def magick(*args):
    return ["convert", *args]


# --- Sources ------------------------------------------------------------

def make_sources(d):
    p = lambda n: os.path.join(d, n)
    # A photo-like picture of an odd size with hard edges.
    run(magick("-seed", "5", "-size", "301x203", "plasma:fractal", "-fill", "red", "-draw",
               "rectangle 20,20 80,60", "-fill", "white", "-draw", "rectangle 100,100 180,150",
               "-fill", "black", "-draw", "circle 240,60 260,80", "-depth", "8", p("photo.ppm")))
    run(magick(p("photo.ppm"), "-colorspace", "gray", p("grey.pgm")))
    # A bilevel page: lines of blocks like words, a frame and a diagonal.
    draw = ["-fill", "black"]
    for y in range(30, 380, 22):
        x = 25
        while x < 560:
            w = 12 + (x * 7 + y * 3) % 45
            draw += ["-draw", f"rectangle {x},{y} {x + w},{y + 9}"]
            x += w + 9
    run(magick("-size", "611x397", "xc:white", *draw, "-stroke", "black", "-strokewidth", "3",
               "-fill", "none", "-draw", "rectangle 5,5 605,391", "-draw", "line 10,390 600,8",
               "-monochrome", p("page.pbm")))
    # A picture with transparency.
    run(magick("-size", "160x120", "xc:none", "-fill", "rgba(0,0,255,0.5)", "-draw",
               "circle 60,60 60,10", "-fill", "rgb(200,30,30)", "-draw",
               "rectangle 90,20 150,100", p("alpha.png")))
    # A4 pages at 300 dpi, in colour and bilevel.
    run(magick(p("photo.ppm"), "-resize", "2480x3508!", "-density", "300", p("a4.ppm")))
    run(magick(p("page.pbm"), "-resize", "2480x3508!", "-monochrome", p("a4.pbm")))
    # A fax page of 1728 pixels.
    run(magick("-size", "1728x300", "xc:white", *draw, "-monochrome", p("fax.pbm")))


# --- The cases ------------------------------------------------------------
# Each case: name of the file written, the argument vectors that make it
# (with {src}, {out} and the sources' names in braces), and how many images
# the file holds (checked one by one).

PHOTO, GREY, PAGE, ALPHA, FAX = "photo.ppm", "grey.pgm", "page.pbm", "alpha.png", "fax.pbm"
A4, A4BW = "a4.ppm", "a4.pbm"


def c(name, *argvs, images=1, tol=0, peer="magick"):
    return {"name": name, "argvs": list(argvs), "images": images, "tol": tol, "peer": peer}


def im(src, opts, out):
    return ["convert", "{%s}" % src, *opts.split(), "{out}"]


def tiff_cases():
    cases = []
    for comp in ["None", "LZW", "Zip", "JPEG", "RLE"]:
        tol = 40 if comp == "JPEG" else 0
        cases.append(c(f"im_rgb_{comp}.tif", im(PHOTO, f"-compress {comp}", ""), tol=tol))
        cases.append(c(f"im_grey_{comp}.tif", im(GREY, f"-compress {comp}", ""), tol=tol))
    for comp in ["LZW", "Zip"]:
        cases.append(c(f"im_rgb_{comp}_pred.tif",
                       im(PHOTO, f"-compress {comp} -define tiff:predictor=2", "")))
        cases.append(c(f"im_grey_{comp}_pred.tif",
                       im(GREY, f"-compress {comp} -define tiff:predictor=2", "")))
        cases.append(c(f"im_rgb16_{comp}_pred.tif",
                       im(PHOTO, f"-depth 16 -compress {comp} -define tiff:predictor=2", "")))
    for comp in ["None", "RLE", "LZW", "Zip", "Group4", "Fax"]:
        cases.append(c(f"im_bw_{comp}.tif", im(PAGE, f"-compress {comp}", "")))
    cases += [
        c("im_bw_g4_lsb.tif", im(PAGE, "-compress Group4 -define tiff:fill-order=lsb", "")),
        c("im_bw_g3_lsb.tif", im(PAGE, "-compress Fax -define tiff:fill-order=lsb", "")),
        c("im_bw_none_lsb.tif", im(PAGE, "-compress None -define tiff:fill-order=lsb", "")),
        c("im_bw_minisblack.tif",
          im(PAGE, "-compress None -define tiff:photometric=min-is-black", "")),
        c("im_bw_g4_minisblack.tif",
          im(PAGE, "-compress Group4 -define tiff:photometric=min-is-black", "")),
        c("im_grey_miniswhite.tif",
          im(GREY, "-compress None -define tiff:photometric=min-is-white", "")),
        c("im_grey16.tif", im(GREY, "-depth 16 -compress None", "")),
        c("im_grey16_msb.tif", im(GREY, "-depth 16 -compress None -endian MSB", "")),
        c("im_grey4.tif", im(GREY, "-depth 4 -compress None", "")),
        c("im_grey2.tif", im(GREY, "-depth 2 -compress None", "")),
        c("im_rgb16.tif", im(PHOTO, "-depth 16 -compress None", "")),
        c("im_rgb16_msb.tif", im(PHOTO, "-depth 16 -compress None -endian MSB", "")),
        c("im_rgb_msb_lzw.tif", im(PHOTO, "-compress LZW -endian MSB", "")),
        c("im_pal8.tif", im(PHOTO, "-colors 200 -type Palette -compress LZW", ""), tol=1),
        c("im_pal4.tif", im(PHOTO, "-colors 16 -type Palette -depth 4 -compress None", "")),
        c("im_pal2.tif", im(PHOTO, "-colors 4 -type Palette -depth 2 -compress None", "")),
        c("im_rgba.tif", im(ALPHA, "-compress LZW", "")),
        c("im_rgba16.tif", im(ALPHA, "-depth 16 -compress Zip", "")),
        c("im_rgba_unassoc.tif", im(ALPHA, "-compress None -define tiff:alpha=unassociated", "")),
        c("im_rgba_assoc.tif", im(ALPHA, "-compress None -define tiff:alpha=associated", "")),
        c("im_cmyk.tif", im(PHOTO, "-colorspace CMYK -compress LZW", ""), tol=1),
        c("im_cmyk16.tif", im(PHOTO, "-colorspace CMYK -depth 16 -compress None", ""), tol=2),
        c("im_rgb_planar.tif", im(PHOTO, "-interlace Plane -compress LZW", "")),
        c("im_rgb_planar_none.tif", im(PHOTO, "-interlace Plane -compress None", "")),
        c("im_rgb_tiled.tif", im(PHOTO, "-define tiff:tile-geometry=64x64 -compress LZW", "")),
        c("im_grey_tiled_jpeg.tif",
          im(GREY, "-define tiff:tile-geometry=64x64 -compress JPEG", ""), tol=40),
        c("im_bw_tiled.tif", im(PAGE, "-define tiff:tile-geometry=64x64 -compress Group4", "")),
        c("im_rgb_rows7.tif", im(PHOTO, "-define tiff:rows-per-strip=7 -compress LZW", "")),
        c("im_bw_rows7_g4.tif", im(PAGE, "-define tiff:rows-per-strip=7 -compress Group4", "")),
        c("im_grey_rows1_zip.tif", im(GREY, "-define tiff:rows-per-strip=1 -compress Zip", "")),
        c("im_orient.tif", im(PHOTO, "-orient BottomRight -compress None", "")),
        c("im_multi.tif", ["convert", "{photo.ppm}", "{grey.pgm}", "{page.pbm}", "-compress",
                           "LZW", "{out}"], images=3),
    ]
    # libtiff's tools.
    base = ["convert", "{photo.ppm}", "-compress", "None", "{dir}/base_rgb.tif"]
    basegrey = ["convert", "{grey.pgm}", "-compress", "None", "{dir}/base_grey.tif"]
    basebw = ["convert", "{page.pbm}", "-compress", "None", "{dir}/base_bw.tif"]
    for comp in ["none", "lzw", "lzw:2", "zip", "zip:2", "packbits", "jpeg", "jpeg:r",
                 "jpeg:50"]:
        tol = 40 if comp.startswith("jpeg") else 0
        tag = comp.replace(":", "_")
        rows = ["-r", "16"] if comp.startswith("jpeg") else []
        cases.append(c(f"tc_rgb_{tag}.tif", base,
                       ["tiffcp", *rows, "-c", comp, "{dir}/base_rgb.tif", "{out}"], tol=tol))
        cases.append(c(f"tc_grey_{tag}.tif", basegrey,
                       ["tiffcp", *rows, "-c", comp, "{dir}/base_grey.tif", "{out}"], tol=tol))
    for comp in ["g3", "g3:2d", "g3:1d:fill", "g3:2d:fill", "g4", "packbits", "lzw", "zip"]:
        tag = comp.replace(":", "_")
        cases.append(c(f"tc_bw_{tag}.tif", basebw,
                       ["tiffcp", "-c", comp, "{dir}/base_bw.tif", "{out}"]))
    cases += [
        c("tc_rgb_tiled.tif", base, ["tiffcp", "-t", "-w", "64", "-l", "48", "-c", "lzw",
                                     "{dir}/base_rgb.tif", "{out}"]),
        c("tc_rgb_tiled_jpeg.tif", base, ["tiffcp", "-t", "-w", "64", "-l", "64", "-c", "jpeg",
                                          "{dir}/base_rgb.tif", "{out}"], tol=40),
        c("tc_bw_tiled_g4.tif", basebw, ["tiffcp", "-t", "-w", "128", "-l", "64", "-c", "g4",
                                         "{dir}/base_bw.tif", "{out}"]),
        c("tc_rgb_separate.tif", base, ["tiffcp", "-p", "separate", "-c", "lzw",
                                        "{dir}/base_rgb.tif", "{out}"]),
        c("tc_rgb_rows1.tif", base, ["tiffcp", "-r", "1", "-c", "zip", "{dir}/base_rgb.tif",
                                     "{out}"]),
        c("tc_rgb_rows13_msb.tif", base, ["tiffcp", "-B", "-r", "13", "-c", "lzw:2",
                                          "{dir}/base_rgb.tif", "{out}"]),
        c("tc_bw_lsb2msb.tif", basebw, ["tiffcp", "-f", "lsb2msb", "-c", "g4",
                                        "{dir}/base_bw.tif", "{out}"]),
        c("tc_bw_g3_lsb2msb.tif", basebw, ["tiffcp", "-f", "lsb2msb", "-c", "g3:2d",
                                           "{dir}/base_bw.tif", "{out}"]),
        c("tc_bw_msb.tif", basebw, ["tiffcp", "-B", "-c", "g4", "{dir}/base_bw.tif", "{out}"]),
        c("t2bw.tif", base, ["tiff2bw", "-c", "lzw", "{dir}/base_rgb.tif", "{out}"]),
        c("tcrop_rot90.tif", base, ["tiffcrop", "-R", "90", "{dir}/base_rgb.tif", "{out}"]),
        c("tcrop_bw_half.tif", basebw, ["tiffcrop", "-z", "1,1,300,200", "-c", "g4",
                                        "{dir}/base_bw.tif", "{out}"]),
        c("fax2tiff.tif", ["convert", "{fax.pbm}", "-compress", "Fax", "{dir}/fax_g3.tif"],
          ["python3", "-c", EXTRACT_STRIP, "{dir}/fax_g3.tif", "{dir}/fax.g3"],
          ["fax2tiff", "-M", "-o", "{out}", "{dir}/fax.g3"]),
        c("fax2tiff_fine.tif", ["convert", "{fax.pbm}", "-compress", "Fax",
                                "{dir}/fax_g3b.tif"],
          ["python3", "-c", EXTRACT_STRIP, "{dir}/fax_g3b.tif", "{dir}/faxb.g3"],
          ["fax2tiff", "-M", "-s", "-o", "{out}", "{dir}/faxb.g3"]),
        c("tsplit_aab.tif", ["convert", "{photo.ppm}", "{grey.pgm}", "-compress", "LZW",
                             "{dir}/split_src.tif"],
          ["tiffsplit", "{dir}/split_src.tif", "{dir}/split_"],
          ["cp", "{dir}/split_aab.tif", "{out}"]),
    ]
    # vips.
    for comp, tol in [("none", 0), ("lzw", 0), ("deflate", 0), ("jpeg", 40), ("packbits", 0)]:
        cases.append(c(f"vips_tile_{comp}.tif",
                       ["vips", "tiffsave", "{photo.ppm}", "{out}", "--tile", "--tile-width",
                        "64", "--tile-height", "64", "--compression", comp], tol=tol))
    cases += [
        c("vips_pyramid_jpeg.tif", ["vips", "tiffsave", "{photo.ppm}", "{out}", "--tile",
                                    "--pyramid", "--compression", "jpeg", "--tile-width", "64",
                                    "--tile-height", "64"], images=3, tol=40),
        c("vips_pyramid_deflate.tif", ["vips", "tiffsave", "{photo.ppm}", "{out}", "--tile",
                                       "--pyramid", "--compression", "deflate", "--tile-width",
                                       "64", "--tile-height", "64"], images=3),
        c("vips_strip_lzw_pred.tif", ["vips", "tiffsave", "{photo.ppm}", "{out}",
                                      "--compression", "lzw", "--predictor", "horizontal"]),
        c("vips_strip_jpeg.tif", ["vips", "tiffsave", "{photo.ppm}", "{out}",
                                  "--compression", "jpeg", "--Q", "90"], tol=40),
        c("vips_grey_jpeg.tif", ["vips", "tiffsave", "{grey.pgm}", "{out}",
                                 "--compression", "jpeg"], tol=40),
        c("vips_bigtiff.tif", ["vips", "tiffsave", "{photo.ppm}", "{out}", "--bigtiff",
                               "--compression", "lzw"]),
        c("vips_bw_ccitt.tif", ["vips", "tiffsave", "{page.pbm}", "{out}", "--compression",
                                "ccittfax4", "--squash"]),
        c("vips_grey_squash1.tif", ["vips", "tiffsave", "{page.pbm}", "{out}", "--squash"]),
    ]
    return cases


# Writes the first strip of a TIFF (its whole data for one strip) to a file.
EXTRACT_STRIP = r"""
import struct, sys
d = open(sys.argv[1], 'rb').read()
e = '<' if d[:2] == b'II' else '>'
ifd = struct.unpack(e + 'I', d[4:8])[0]
n = struct.unpack(e + 'H', d[ifd:ifd + 2])[0]
tags = {}
for i in range(n):
    t, ty, cnt, v = struct.unpack(e + 'HHII', d[ifd + 2 + 12 * i: ifd + 14 + 12 * i])
    if ty == 3 and cnt == 1:
        v = struct.unpack(e + 'H', d[ifd + 10 + 12 * i: ifd + 12 + 12 * i])[0]
    tags[t] = (ty, cnt, v)
def values(tag):
    ty, cnt, v = tags[tag]
    size = 2 if ty == 3 else 4
    if cnt * size <= 4:
        return [v] if cnt == 1 else list(struct.unpack(e + ('H' if ty == 3 else 'I') * cnt, d[0:0]))
    f = e + ('H' if ty == 3 else 'I') * cnt
    return list(struct.unpack(f, d[v: v + cnt * size]))
offs, counts = values(273), values(279)
open(sys.argv[2], 'wb').write(b''.join(d[o:o + c] for o, c in zip(offs, counts)))
"""


def netpbm_cases():
    cases = []
    # netpbm's writers take the picture on standard input: a small shell
    # would be needed; python runs them with the file as standard input.
    def pipe(tool_argv, src, out):
        return ["python3", "-c", PIPE, src if src.startswith("{") else "{%s}" % src, out,
                *tool_argv]
    for opts, name in [("-none", "none"), ("-packbits", "packbits"), ("-lzw", "lzw"),
                       ("-flate", "flate"), ("-adobeflate", "adobeflate"),
                       ("-lzw -predictor=2", "lzw_pred"), ("-rowsperstrip=5 -lzw", "rows5"),
                       ("-truecolor -lzw", "truecolor")]:
        cases.append(c(f"pnm_rgb_{name}.tif", pipe(["pnmtotiff", *opts.split()], PHOTO, "{out}")))
        cases.append(c(f"pnm_grey_{name}.tif", pipe(["pnmtotiff", *opts.split()], GREY, "{out}")))
    for opts, name in [("-g3", "g3"), ("-g3 -2d", "g3_2d"), ("-g3 -fill", "g3_fill"),
                       ("-g4", "g4"), ("-g4 -lsb2msb", "g4_lsb"), ("-lzw -miniswhite", "lzw_mw"),
                       ("-packbits -minisblack", "packbits_mb"), ("-none -msb2lsb", "none_msb")]:
        cases.append(c(f"pnm_bw_{name}.tif", pipe(["pnmtotiff", *opts.split()], PAGE, "{out}")))
    cases += [
        c("pnm_pal.tif", ["convert", "{photo.ppm}", "-colors", "100", "{dir}/pal100.ppm"],
          pipe(["pnmtotiff", "-lzw"], "{dir}/pal100.ppm", "{out}")),
        c("pnm_24.bmp", pipe(["ppmtobmp", "-bpp", "24"], PHOTO, "{out}")),
        c("pnm_8.bmp", pipe(["ppmtobmp", "-bpp", "8"], "{dir}/pal100.ppm", "{out}")),
        c("pnm_os2.bmp", pipe(["ppmtobmp", "-os2", "-bpp", "24"], PHOTO, "{out}")),
        c("pnm_os2_8.bmp", pipe(["ppmtobmp", "-os2", "-bpp", "8"], "{dir}/pal100.ppm", "{out}")),
        c("pnm_1.bmp", pipe(["ppmtobmp", "-bpp", "1"], PAGE, "{out}")),
        c("pnm_4.bmp", ["convert", "{photo.ppm}", "-colors", "16", "{dir}/pal16.ppm"],
          pipe(["ppmtobmp", "-bpp", "4"], "{dir}/pal16.ppm", "{out}")),
        # ImageMagick reads the packed and few-plane layouts (and the bits
        # of a bilevel picture) otherwise than netpbm: netpbm is the peer.
        c("pnm_24.pcx", pipe(["ppmtopcx", "-24bit"], PHOTO, "{out}"), peer="netpbm"),
        c("pnm_8.pcx", pipe(["ppmtopcx", "-8bit"], "{dir}/pal100.ppm", "{out}"), peer="netpbm"),
        c("pnm_planes4.pcx", pipe(["ppmtopcx", "-planes", "4"], "{dir}/pal16.ppm", "{out}"),
          peer="netpbm"),
        c("pnm_packed4.pcx", pipe(["ppmtopcx", "-packed"], "{dir}/pal16.ppm", "{out}"),
          peer="netpbm"),
        c("pnm_packed2.pcx", ["convert", "{photo.ppm}", "+dither", "-colors", "4",
                              "{dir}/pal4.ppm"],
          pipe(["ppmtopcx", "-packed"], "{dir}/pal4.ppm", "{out}"), peer="netpbm"),
        c("pnm_planes2.pcx", ["convert", "{photo.ppm}", "+dither", "-colors", "4",
                              "{dir}/pal4.ppm"],
          pipe(["ppmtopcx", "-planes", "2"], "{dir}/pal4.ppm", "{out}"), peer="netpbm"),
        c("pnm_planes3.pcx", ["convert", "{photo.ppm}", "-colors", "8", "{dir}/pal8.ppm"],
          pipe(["ppmtopcx", "-planes", "3"], "{dir}/pal8.ppm", "{out}"), peer="netpbm"),
        c("pnm_1.pcx", pipe(["ppmtopcx"], PAGE, "{out}"), peer="netpbm"),
        c("pnm.gif", pipe(["ppmtogif"], "{dir}/pal100.ppm", "{out}")),
        c("pnm_interlace.gif", pipe(["ppmtogif", "-interlace"], "{dir}/pal100.ppm", "{out}")),
        c("pnm.jpg", pipe(["pnmtojpeg", "-quality=80"], PHOTO, "{out}"), tol=3),
        c("pnm_prog.jpg", pipe(["pnmtojpeg", "-progressive"], PHOTO, "{out}"), tol=3),
        c("pnm_grey.jpg", pipe(["pnmtojpeg"], GREY, "{out}"), tol=3),
        c("pnm.png", pipe(["pnmtopng"], PHOTO, "{out}")),
        c("pnm_interlace.png", pipe(["pnmtopng", "-interlace"], PHOTO, "{out}")),
        c("pnm_bw.png", pipe(["pnmtopng"], PAGE, "{out}")),
        c("pnm_trans.png", pipe(["pnmtopng", "-transparent", "=red"], PHOTO, "{out}"), tol=2),
        c("cairo_rgb.pdf", ["pdftocairo", "-pdf", "{dir}/gs_src.pdf", "{out}"], peer="pdf"),
        c("cairo_bw.pdf", ["pdftocairo", "-pdf", "{dir}/q_src.pdf", "{out}"], peer="pdf"),
        c("cairo_lo.pdf", ["pdftocairo", "-pdf", "{dir}/lo/lo_alpha.pdf", "{out}"], tol=40,
          peer="pdf"),
        c("cairo_jpg.pdf", ["pdftocairo", "-pdf", "{dir}/gs_14.pdf", "{out}"], tol=3, peer="pdf"),
    ]
    return cases


def big_cases():
    return [
        c("a4_jpeg.tif", ["convert", "{a4.ppm}", "-compress", "None", "{dir}/a4_base.tif"],
          ["tiffcp", "-r", "16", "-c", "jpeg", "{dir}/a4_base.tif", "{out}"], tol=40),
        c("a4_lzw.tif", ["tiffcp", "-c", "lzw:2", "{dir}/a4_base.tif", "{out}"]),
        c("a4_none.tif", ["tiffcp", "-c", "none", "-r", "64", "{dir}/a4_base.tif", "{out}"]),
        c("a4_g4.tif", ["convert", "{a4.pbm}", "-compress", "Group4", "{out}"]),
        c("a4_g4_600.tif", ["convert", "{a4.pbm}", "-resize", "200%", "-compress", "Group4",
                            "-density", "600", "{out}"]),
        c("a4.jpg", ["convert", "{a4.ppm}", "-quality", "85", "{out}"], tol=3),
        c("a4.png", ["convert", "{a4.ppm}", "{out}"]),
        c("a4_g4.pdf", ["img2pdf", "{dir}/a4_g4.tif", "-o", "{out}"], peer="pdf"),
        c("a4_g4_600.pdf", ["img2pdf", "{dir}/a4_g4_600.tif", "-o", "{out}"], peer="pdf"),
        c("a4_jpg.pdf", ["img2pdf", "{dir}/a4.jpg", "-o", "{out}"], tol=3, peer="pdf"),
        c("a4_multi20.tif", ["tiffcp", *(["{dir}/a4_g4.tif", "{dir}/a4_lzw.tif"] * 10), "{out}"],
          images=20),
    ]


def other_cases():
    cases = []
    # BMP.
    cases += [
        c("im_24.bmp", ["convert", "{photo.ppm}", "-compress", "None", "BMP3:{out}"]),
        c("im_8.bmp", ["convert", "{photo.ppm}", "-colors", "200", "-type", "Palette",
                       "-compress", "None", "BMP3:{out}"]),
        c("im_8rle.bmp", ["convert", "{photo.ppm}", "-colors", "200", "-type", "Palette",
                          "-compress", "RLE", "BMP3:{out}"]),
        c("im_4.bmp", ["convert", "{photo.ppm}", "-colors", "16", "-type", "Palette",
                       "-compress", "None", "BMP3:{out}"]),
        c("im_1.bmp", ["convert", "{page.pbm}", "-type", "Bilevel", "BMP3:{out}"]),
        c("im_core24.bmp", ["convert", "{photo.ppm}", "BMP2:{out}"]),
        c("im_core8.bmp", ["convert", "{photo.ppm}", "-colors", "100", "-type", "Palette",
                           "BMP2:{out}"]),
        c("im_v5_24.bmp", ["convert", "{photo.ppm}", "BMP:{out}"]),
        c("im_v5_32a.bmp", ["convert", "{alpha.png}", "BMP:{out}"]),
        c("im_565.bmp", ["convert", "{photo.ppm}", "-define", "bmp:subtype=RGB565",
                         "BMP:{out}"], tol=8),
        c("im_555.bmp", ["convert", "{photo.ppm}", "-define", "bmp:subtype=RGB555",
                         "BMP:{out}"], tol=8),
        c("im_4444.bmp", ["convert", "{alpha.png}", "-define", "bmp:subtype=ARGB4444",
                          "BMP:{out}"], tol=17),
        # ImageMagick reads the alpha bit set as half covered (the format
        # says opaque): its covered part differs from ours.
        c("im_1555.bmp", ["convert", "{alpha.png}", "-define", "bmp:subtype=ARGB1555",
                          "BMP:{out}"], tol=8),
        c("im_grey8.bmp", ["convert", "{grey.pgm}", "-type", "Grayscale", "BMP3:{out}"]),
        c("im_v5_8.bmp", ["convert", "{photo.ppm}", "-colors", "60", "-type", "Palette",
                          "BMP:{out}"]),
    ]
    # PCX.
    cases += [
        c("im_24.pcx", ["convert", "{photo.ppm}", "{out}"]),
        c("im_8.pcx", ["convert", "{photo.ppm}", "-colors", "200", "-type", "Palette",
                       "{out}"]),
        c("im_1.pcx", ["convert", "{page.pbm}", "-type", "Bilevel", "{out}"]),
        c("im_4.pcx", ["convert", "{photo.ppm}", "-colors", "16", "-type", "Palette",
                       "{out}"]),
        c("im_grey.pcx", ["convert", "{grey.pgm}", "{out}"]),
        c("im_alpha.pcx", ["convert", "{alpha.png}", "PCX:{out}"], tol=1),
        c("im_multi.dcx", ["convert", "{photo.ppm}", "{grey.pgm}", "DCX:{out}"], images=2),
    ]
    # GIF.
    cases += [
        c("im.gif", ["convert", "{photo.ppm}", "{out}"]),
        c("im_interlaced.gif", ["convert", "{photo.ppm}", "-interlace", "GIF", "{out}"]),
        c("im_transparent.gif", ["convert", "{alpha.png}", "{out}"]),
        c("im_bw.gif", ["convert", "{page.pbm}", "{out}"]),
        c("im_16.gif", ["convert", "{photo.ppm}", "-colors", "16", "{out}"]),
        c("im_anim.gif", ["convert", "-delay", "10", "{photo.ppm}", "{grey.pgm}", "(",
                          "{photo.ppm}", "-crop", "100x80+30+40", ")", "{out}"], images=3),
        c("im_anim_opt.gif", ["convert", "-delay", "10", "{photo.ppm}", "(", "{photo.ppm}",
                              "-fill", "blue", "-draw", "rectangle 50,50 90,90", ")",
                              "-layers", "Optimize", "{out}"], images=2),
    ]
    # PNG.
    for opts, name in [
        ("-depth 8", "rgb8"), ("-depth 16", "rgb16"),
        ("-colorspace gray -depth 8", "grey8"), ("-colorspace gray -depth 16", "grey16"),
        ("-colorspace gray -depth 4 -define png:bit-depth=4", "grey4"),
        ("-colorspace gray -depth 2 -define png:bit-depth=2", "grey2"),
        ("-interlace PNG", "rgb8_adam7"), ("-depth 16 -interlace PNG", "rgb16_adam7"),
        ("-colors 200 PNG8:", "pal8"), ("-colors 16 -define png:bit-depth=4 PNG8:", "pal4"),
        ("-colors 4 -define png:bit-depth=2 PNG8:", "pal2"),
    ]:
        parts = opts.split()
        prefix = ""
        if parts and parts[-1].endswith(":"):
            prefix = parts.pop()
        cases.append(c(f"im_{name}.png", ["convert", "{photo.ppm}", *parts, prefix + "{out}"],
                       tol=1 if "16" in name else 0))
    cases += [
        c("im_bw1.png", ["convert", "{page.pbm}", "-define", "png:bit-depth=1", "-define",
                         "png:color-type=0", "{out}"]),
        c("im_rgba8.png", ["convert", "{alpha.png}", "-define", "png:color-type=6", "{out}"], tol=2),
        c("im_rgba16.png", ["convert", "{alpha.png}", "-depth", "16", "{out}"], tol=2),
        c("im_greya.png", ["convert", "{alpha.png}", "-colorspace", "gray", "-define",
                           "png:color-type=4", "{out}"], tol=2),
        c("im_greya16.png", ["convert", "{alpha.png}", "-colorspace", "gray", "-depth", "16",
                             "-define", "png:color-type=4", "{out}"], tol=2),
        c("im_pal_trns.png", ["convert", "{alpha.png}", "-colors", "20", "PNG8:{out}"]),
        c("im_rgb_trns.png", ["convert", "{photo.ppm}", "-transparent", "red", "-define",
                              "png:color-type=2", "{out}"]),
        c("im_grey_trns.png", ["convert", "{grey.pgm}", "-transparent", "white", "-define",
                               "png:color-type=0", "{out}"]),
        c("vips_rgb16.png", ["vips", "pngsave", "{photo.ppm}", "{out}", "--bitdepth", "16"], tol=2),
        c("vips_pal.png", ["vips", "pngsave", "{photo.ppm}", "{out}", "--palette"]),
        c("vips_adam7.png", ["vips", "pngsave", "{alpha.png}", "{out}", "--interlace"]),
    ]
    # JPEG.
    cases += [
        c("im_base.jpg", ["convert", "{photo.ppm}", "-quality", "90", "{out}"], tol=3),
        c("im_prog.jpg", ["convert", "{photo.ppm}", "-interlace", "JPEG", "{out}"], tol=3),
        c("im_grey.jpg", ["convert", "{grey.pgm}", "{out}"], tol=3),
        c("im_grey_prog.jpg", ["convert", "{grey.pgm}", "-interlace", "JPEG", "{out}"], tol=3),
        c("im_cmyk.jpg", ["convert", "{photo.ppm}", "-colorspace", "CMYK", "{out}"], tol=6),
        c("im_restart.jpg", ["convert", "{photo.ppm}", "-define", "jpeg:restart-interval=2",
                             "{out}"], tol=3),
        c("im_420.jpg", ["convert", "{photo.ppm}", "-sampling-factor", "2x2", "{out}"], tol=3),
        c("im_422.jpg", ["convert", "{photo.ppm}", "-sampling-factor", "2x1", "{out}"], tol=3),
        c("im_444.jpg", ["convert", "{photo.ppm}", "-sampling-factor", "1x1", "{out}"], tol=3),
        c("im_411.jpg", ["convert", "{photo.ppm}", "-sampling-factor", "4x1", "{out}"], tol=3),
        c("im_exif6.jpg", ["convert", "{photo.ppm}", "-orient", "RightTop", "{out}"], tol=3),
        c("im_arith.jpg", ["convert", "{photo.ppm}", "-define", "jpeg:arithmetic-coding=true",
                           "{out}"], tol=3),
        c("vips_jpg.jpg", ["vips", "jpegsave", "{photo.ppm}", "{out}", "--optimize-coding",
                           "--interlace"], tol=3),
        c("vips_jpg_grey.jpg", ["vips", "jpegsave", "{grey.pgm}", "{out}"], tol=3),
    ]
    return cases


def pdf_cases():
    d = []
    prep = [
        ["convert", "{photo.ppm}", "-quality", "90", "{dir}/p_rgb.jpg"],
        ["convert", "{grey.pgm}", "{dir}/p_grey.jpg"],
        ["convert", "{photo.ppm}", "-colorspace", "CMYK", "{dir}/p_cmyk.jpg"],
        ["convert", "{photo.ppm}", "{dir}/p_rgb.png"],
        ["convert", "{photo.ppm}", "-depth", "16", "{dir}/p_rgb16.png"],
        ["convert", "{grey.pgm}", "{dir}/p_grey.png"],
        ["convert", "{photo.ppm}", "-colors", "200", "PNG8:{dir}/p_pal.png"],
        ["convert", "{photo.ppm}", "-colors", "16", "-define", "png:bit-depth=4",
         "PNG8:{dir}/p_pal4.png"],
        ["convert", "{page.pbm}", "-define", "png:bit-depth=1", "-define", "png:color-type=0",
         "{dir}/p_bw.png"],
        ["convert", "{page.pbm}", "-compress", "Group4", "{dir}/p_g4.tif"],
        ["convert", "{page.pbm}", "{photo.ppm}", "-compress", "Group4", "{dir}/p_multi.tif"],
    ]
    d += [
        c("i2p_rgb_jpg.pdf", *prep, ["img2pdf", "{dir}/p_rgb.jpg", "-o", "{out}"], tol=3,
          peer="pdf"),
        c("i2p_grey_jpg.pdf", ["img2pdf", "{dir}/p_grey.jpg", "-o", "{out}"], tol=3,
          peer="pdf"),
        c("i2p_cmyk_jpg.pdf", ["img2pdf", "{dir}/p_cmyk.jpg", "-o", "{out}"], tol=6,
          peer="pdf"),
        c("i2p_rgb_png.pdf", ["img2pdf", "{dir}/p_rgb.png", "-o", "{out}"], peer="pdf"),
        c("i2p_rgb16_png.pdf", ["img2pdf", "{dir}/p_rgb16.png", "-o", "{out}"], peer="pdf"),
        c("i2p_grey_png.pdf", ["img2pdf", "{dir}/p_grey.png", "-o", "{out}"], peer="pdf"),
        c("i2p_pal_png.pdf", ["img2pdf", "{dir}/p_pal.png", "-o", "{out}"], peer="pdf"),
        c("i2p_pal4_png.pdf", ["img2pdf", "{dir}/p_pal4.png", "-o", "{out}"], peer="pdf"),
        c("i2p_bw_png.pdf", ["img2pdf", "{dir}/p_bw.png", "-o", "{out}"], peer="pdf"),
        c("i2p_g4.pdf", ["img2pdf", "{dir}/p_g4.tif", "-o", "{out}"], peer="pdf"),
        c("i2p_multi.pdf", ["img2pdf", "{dir}/p_multi.tif", "-o", "{out}"], images=2,
          peer="pdf"),
        c("i2p_a4.pdf", ["img2pdf", "--pagesize", "A4", "{dir}/p_rgb.jpg", "-o", "{out}"],
          tol=3, peer="pdf"),
        c("i2p_rot90.pdf", ["img2pdf", "--rotation", "90", "{dir}/p_rgb.png", "-o", "{out}"],
          peer="pdf"),
        c("gs_from_i2p.pdf", ["img2pdf", "{dir}/p_rgb.png", "-o", "{dir}/gs_src.pdf"],
          ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
           "-sOutputFile={out}", "{dir}/gs_src.pdf"], tol=12, peer="pdf"),
        c("gs_bw_from_i2p.pdf", ["img2pdf", "{dir}/p_g4.tif", "-o", "{dir}/gs_src_bw.pdf"],
          ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
           "-sOutputFile={out}", "{dir}/gs_src_bw.pdf"], peer="pdf"),
        c("gs_14.pdf", ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-dCompatibilityLevel=1.4", "-sOutputFile={out}", "{dir}/gs_src.pdf"],
          tol=12, peer="pdf"),
        c("qpdf_objstm.pdf", ["qpdf", "--object-streams=generate", "{dir}/gs_src.pdf",
                              "{out}"], peer="pdf"),
        c("qpdf_encrypted.pdf", ["qpdf", "--encrypt", "", "geheim", "256", "--",
                                 "{dir}/q_src.pdf", "{out}"], peer="pdf"),
        c("qpdf_linear.pdf", ["qpdf", "--linearize", "{dir}/gs_src.pdf", "{out}"], peer="pdf"),
        c("qpdf_linear_i2p.pdf", ["img2pdf", "{dir}/p_g4.tif", "-o", "{dir}/q_src.pdf"],
          ["qpdf", "--linearize", "{dir}/q_src.pdf", "{out}"], peer="pdf"),
        c("qpdf_uncompressed.pdf", ["qpdf", "--stream-data=uncompress", "{dir}/q_src.pdf",
                                    "{out}"], peer="pdf"),
        c("qpdf_qdf.pdf", ["qpdf", "--qdf", "{dir}/gs_src.pdf", "{out}"], peer="pdf"),
        c("t2p_g4.pdf", ["tiff2pdf", "-o", "{out}", "{dir}/p_g4.tif"], peer="pdf"),
        c("t2p_multi.pdf", ["tiff2pdf", "-o", "{out}", "{dir}/p_multi.tif"], images=2,
          peer="pdf"),
        c("t2p_lzw_rgb.pdf", ["convert", "{photo.ppm}", "-compress", "LZW", "{dir}/t_rgb.tif"],
          ["tiff2pdf", "-z", "-o", "{out}", "{dir}/t_rgb.tif"], peer="pdf"),
        c("t2p_jpeg_rgb.pdf", ["tiff2pdf", "-j", "-q", "90", "-o", "{out}", "{dir}/t_rgb.tif"],
          tol=6, peer="pdf"),
        c("t2p_pal.pdf", ["convert", "{photo.ppm}", "-colors", "100", "-type", "Palette",
                          "{dir}/t_pal.tif"], ["tiff2pdf", "-z", "-o", "{out}", "{dir}/t_pal.tif"],
          peer="pdf"),
        c("t2p_cmyk.pdf", ["convert", "{photo.ppm}", "-colorspace", "CMYK", "{dir}/t_cmyk.tif"],
          ["tiff2pdf", "-o", "{out}", "{dir}/t_cmyk.tif"], peer="pdf", tol=3),
        c("t2p_grey.pdf", ["tiff2pdf", "-o", "{out}", "{dir}/base_grey.tif"], peer="pdf"),
        c("t2p_jpegtiff.pdf", ["tiffcp", "-r", "16", "-c", "jpeg", "{dir}/base_rgb.tif",
                                  "{dir}/t_jpeg.tif"],
          ["tiff2pdf", "-o", "{out}", "{dir}/t_jpeg.tif"], tol=8, peer="pdf"),
        c("lo_writer.pdf", ["python3", "-c", FODT, "{dir}/p_rgb.png", "{dir}/lo_doc.fodt"],
          ["soffice", "--headless", "--convert-to", "pdf", "--outdir", "{dir}/lo",
           "{dir}/lo_doc.fodt"], ["cp", "{dir}/lo/lo_doc.pdf", "{out}"], tol=40, peer="pdf"),
        c("lo_writer_jpg.pdf", ["python3", "-c", FODT, "{dir}/p_rgb.jpg", "{dir}/lo_docj.fodt"],
          ["soffice", "--headless", "--convert-to", "pdf", "--outdir", "{dir}/lo",
           "{dir}/lo_docj.fodt"], ["cp", "{dir}/lo/lo_docj.pdf", "{out}"], tol=40, peer="pdf"),
        c("lo_draw_bw.pdf", ["python3", "-c", FODT, "{dir}/p_bw.png", "{dir}/lo_docb.fodt"],
          ["soffice", "--headless", "--convert-to", "pdf", "--outdir", "{dir}/lo",
           "{dir}/lo_docb.fodt"], ["cp", "{dir}/lo/lo_docb.pdf", "{out}"], tol=40, peer="pdf"),
        c("gs_ps_image.pdf", ["python3", "-c", POSTSCRIPT, "{photo.ppm}", "{dir}/ps_img.ps"],
          ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
           "-sOutputFile={out}", "{dir}/ps_img.ps"], tol=40, peer="pdf"),
        c("gs_image8.pdf", ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfimage8",
                            "-r100", "-sOutputFile={out}", "{dir}/gs_src.pdf"], tol=3,
          peer="pdf"),
        c("gs_image24.pdf", ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                             "-sDEVICE=pdfimage24", "-r150", "-sOutputFile={out}",
                             "{dir}/gs_src.pdf"], tol=3, peer="pdf"),
        c("gs_image32.pdf", ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                             "-sDEVICE=pdfimage32", "-r100", "-sOutputFile={out}",
                             "{dir}/gs_src.pdf"], tol=3, peer="pdf"),
        c("gs_image8_bw.pdf", ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                               "-sDEVICE=pdfimage8", "-r200", "-sOutputFile={out}",
                               "{dir}/gs_src_bw.pdf"], tol=3, peer="pdf"),
        c("gs_ps_small.pdf", ["python3", "-c", POSTSCRIPT_SMALL, "{dir}/ps_small.ps"],
          ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
           "-sOutputFile={out}", "{dir}/ps_small.ps"], tol=40, peer="pdf"),
        c("tess_bw.pdf", ["convert", "{page.pbm}", "-density", "300", "{dir}/tess_bw.png"],
          ["tesseract", "{dir}/tess_bw.png", "{dir}/tess_bw_out", "-l", "deu", "pdf"],
          ["cp", "{dir}/tess_bw_out.pdf", "{out}"], peer="pdf"),
        c("tess_rgb.pdf", ["convert", "{photo.ppm}", "-density", "150", "{dir}/tess_rgb.png"],
          ["tesseract", "{dir}/tess_rgb.png", "{dir}/tess_rgb_out", "-l", "deu", "pdf"],
          ["cp", "{dir}/tess_rgb_out.pdf", "{out}"], tol=3, peer="pdf"),
        c("lo_two_images.pdf", ["python3", "-c", FODT, "{dir}/p_rgb.jpg", "{dir}/lo_two.fodt",
                                "{dir}/p_bw.png", "{alpha.png}"],
          ["soffice", "--headless", "--convert-to", "pdf", "--outdir", "{dir}/lo",
           "{dir}/lo_two.fodt"], ["cp", "{dir}/lo/lo_two.pdf", "{out}"], tol=40, peer="pdf"),
        c("gs_ps_rotated.pdf", ["python3", "-c", POSTSCRIPT, "{photo.ppm}",
                                "{dir}/ps_rot.ps", "30"],
          ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
           "-sOutputFile={out}", "{dir}/ps_rot.ps"], tol=40, peer="pdf"),
        c("lo_alpha.pdf", ["python3", "-c", FODT, "{alpha.png}", "{dir}/lo_alpha.fodt"],
          ["soffice", "--headless", "--convert-to", "pdf", "--outdir", "{dir}/lo",
           "{dir}/lo_alpha.fodt"], ["cp", "{dir}/lo/lo_alpha.pdf", "{out}"], tol=40, peer="pdf"),
        c("i2p_jpx.pdf", ["convert", "{photo.ppm}", "{dir}/p_rgb.jp2"],
          ["img2pdf", "{dir}/p_rgb.jp2", "-o", "{out}"], tol=3, peer="pdf"),
    ]
    return d


# Runs a tool (the arguments after the first two) with the file of the first
# as its standard input and its standard output into the second.
PIPE = r"""
import subprocess, sys
with open(sys.argv[1], 'rb') as i, open(sys.argv[2], 'wb') as o:
    sys.exit(subprocess.run(sys.argv[3:], stdin=i, stdout=o).returncode)
"""


# A flat text document of one paragraph of text and the pictures (the
# first, and those after the output's name).
FODT = r"""
import base64, sys, os
frames = ''
for n, name in enumerate([sys.argv[1]] + sys.argv[3:]):
    data = base64.b64encode(open(name, 'rb').read()).decode()
    frames += ('''<text:p><draw:frame draw:name="Bild%d" text:anchor-type="paragraph"
 svg:width="%dcm" svg:height="%dcm"><draw:image><office:binary-data>''' % (n, 10 - 3 * n, 6 - n)
               + data + '</office:binary-data></draw:image></draw:frame></text:p>\n')
open(sys.argv[2], 'w').write('''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>Ein Brief mit einem Bild.</text:p>
''' + frames + '''</office:text></office:body></office:document>
''')
"""

# A PostScript page with a small picture (which the PDF writer puts in
# line), a stencil mask and a grey image drawn mirrored.
POSTSCRIPT_SMALL = r"""
import sys
with open(sys.argv[1], 'w') as f:
    f.write('%!PS\n<< /PageSize [300 200] >> setpagedevice\n')
    f.write('gsave 20 20 translate 40 40 scale 8 8 8 [8 0 0 -8 0 8] {<')
    f.write(''.join('%02x' % ((x * 37 + y * 11) & 255) for y in range(8) for x in range(8)))
    f.write('>} image grestore\n')
    f.write('gsave 1 0 0 setrgbcolor 100 20 translate 80 60 scale 16 12 true [16 0 0 -12 0 12] {<')
    f.write(''.join('%04x' % (0xF0F0 if y % 4 < 2 else 0x0F0F) for y in range(12)))
    f.write('>} imagemask grestore\n')
    f.write('gsave 280 120 translate -60 60 scale 4 4 8 [4 0 0 -4 0 4] {<')
    f.write('00406080' '20406080' 'a0c0e0ff' '10305070')
    f.write('>} image grestore showpage\n')
"""


# A PostScript page with a line of text and the picture (a PPM) drawn by
# colorimage, turned by the angle given (degrees, default 0).
POSTSCRIPT = r"""
import sys
d = open(sys.argv[1], 'rb').read()
parts = d.split(b'\n', 3)
w, h = map(int, parts[1].split())
pix = parts[3]
with open(sys.argv[2], 'w') as f:
    f.write('%!PS\n<< /PageSize [420 300] >> setpagedevice\n')
    f.write('/Helvetica findfont 14 scalefont setfont 30 270 moveto (Ein Bild) show\n')
    angle = float(sys.argv[3]) if len(sys.argv) > 3 else 0
    f.write('gsave 60 40 translate %g rotate %d %d scale\n' % (angle, w, h))
    f.write('/line %d string def\n' % (3 * w))
    f.write('%d %d 8 [%d 0 0 -%d 0 %d] {currentfile line readhexstring pop} false 3 colorimage\n'
            % (w, h, w, h, h))
    for y in range(h):
        f.write(pix[3 * w * y: 3 * w * (y + 1)].hex() + '\n')
    f.write('grestore showpage\n')
"""


def all_cases():
    return tiff_cases() + other_cases() + pdf_cases() + netpbm_cases() + big_cases()


def expand(arg, d, out):
    for src in [PHOTO, GREY, PAGE, ALPHA, FAX, A4, A4BW]:
        arg = arg.replace("{%s}" % src, os.path.join(d, src))
    return arg.replace("{out}", out).replace("{dir}", d)


def cmd_make(d):
    os.makedirs(d, exist_ok=True)
    make_sources(d)
    failed = []
    for case in all_cases():
        out = os.path.join(d, case["name"])
        try:
            for argv in case["argvs"]:
                run([expand(a, d, out) for a in argv])
        except subprocess.CalledProcessError as e:
            failed.append(case["name"])
            print(f"{case['name']}: {' '.join(e.cmd)} failed: {e.stderr.decode()[:300]}")
    print(f"{len(all_cases()) - len(failed)} files written, {len(failed)} failed")


# --- Comparison -----------------------------------------------------------

def read_ppm(path):
    data = open(path, "rb").read()
    parts = []
    i = 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    i += 1
    w, h, m = int(parts[1]), int(parts[2]), int(parts[3])
    pixels = data[i:]
    if parts[0] == b"P5":
        pixels = bytes(v for g in pixels for v in (g, g, g))
    return w, h, pixels[: w * h * 3]


def peer_rgb(case, path, index, size, d):
    w, h = size
    tmp = os.path.join(d, "peer.ppm")
    if os.path.exists(tmp):
        os.unlink(tmp)
    peer = case["peer"]
    if peer == "pdf":
        page = str(index + 1)
        # A page of one image at its own size: the image as pdfimages
        # decodes it; otherwise the page as pdftoppm draws it at our size.
        listing = run(["pdfimages", "-f", page, "-l", page, "-list", path]).stdout.decode()
        images = [l.split() for l in listing.splitlines()[2:] if l.split()]
        images = [i for i in images if i[2] == "image"]
        if len(images) == 1 and (int(images[0][3]), int(images[0][4])) == (w, h):
            base = os.path.join(d, "peer_image")
            for old in os.listdir(d):
                if old.startswith("peer_image"):
                    os.unlink(os.path.join(d, old))
            run(["pdfimages", "-f", page, "-l", page, "-png", path, base])
            run(["convert", base + "-000.png", "-depth", "8", "PPM:" + tmp])
            return read_ppm(tmp) + (True,)
        base = os.path.join(d, "peer_page")
        run(["pdftoppm", "-aa", "no", "-aaVector", "no", "-f", page, "-l", page,
             "-scale-to-x", str(w), "-scale-to-y", str(h), "-singlefile", path, base])
        return read_ppm(base + ".ppm") + (False,)
    if peer == "netpbm":
        with open(tmp, "wb") as f:
            subprocess.run(["pcxtoppm", path], stdout=f, stderr=subprocess.PIPE, check=True)
        return read_ppm(tmp) + (True,)
    argv = ["convert", f"{path}[{index}]", "+repage"]
    argv += ["-background", "white", "-alpha", "remove", "-alpha", "off", "-depth", "8",
             "PPM:" + tmp]
    run(argv)
    return read_ppm(tmp) + (True,)


def differing(a, b, tol):
    n = 0
    for i in range(0, min(len(a), len(b)), 3):
        if (abs(a[i] - b[i]) > tol or abs(a[i + 1] - b[i + 1]) > tol
                or abs(a[i + 2] - b[i + 2]) > tol):
            n += 1
    return n


def cmd_check(d, dump, only=None):
    os.makedirs(os.path.join(d, "diff"), exist_ok=True)
    good = bad = 0
    for case in all_cases():
        if only and only not in case["name"]:
            continue
        path = os.path.join(d, case["name"])
        if not os.path.exists(path):
            print(f"{case['name']:32} missing")
            continue
        for index in range(case["images"]):
            ours = os.path.join(d, "ours.ppm")
            if os.path.exists(ours):
                os.unlink(ours)
            r = subprocess.run([dump, path, ours, str(index)], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
            line = r.stdout.decode(errors="replace").strip().replace("\n", " | ")
            label = f"{case['name']}[{index}]"
            if r.returncode != 0:
                bad += 1
                print(f"{label:34} NOT READ  {line}")
                continue
            w, h, mine = read_ppm(ours)
            try:
                pw, ph, theirs, exact = peer_rgb(case, path, index, (w, h), d)
            except subprocess.CalledProcessError as e:
                print(f"{label:34} peer failed {e.stderr.decode()[:200]}")
                continue
            if (pw, ph) != (w, h):
                bad += 1
                print(f"{label:34} SIZE ours {w}x{h} peer {pw}x{ph}  {line}")
                keep(d, case["name"], index, ours, w, h, theirs, pw, ph)
                continue
            # A rendered page is resampled by the renderer (its pixels may
            # lie half a pixel apart): only gross faults show there.
            tol = case["tol"] if exact else max(case["tol"], 60)
            n = differing(mine, theirs, tol)
            share = n / (w * h)
            if share > (0.001 if exact else 0.03):
                bad += 1
                keep(d, case["name"], index, ours, w, h, theirs, pw, ph)
                print(f"{label:34} DIFF {share:7.2%}  {line}")
            else:
                good += 1
                how = "ok  " if exact else "ok~ "
                print(f"{label:34} {how} {share:7.2%}  {line}")
    print(f"{good} read right, {bad} wrong or not read")


def keep(d, name, index, ours, w, h, theirs, pw, ph):
    base = os.path.join(d, "diff", f"{name}.{index}")
    run(["convert", ours, base + ".ours.png"])
    peer = base + ".peer.ppm"
    with open(peer, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (pw, ph) + theirs)
    run(["convert", peer, base + ".peer.png"])
    os.unlink(peer)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("make", "check"):
        print(__doc__)
        return 2
    if sys.argv[1] == "make":
        cmd_make(sys.argv[2])
    else:
        dump = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else DEFAULT_DUMP
        only = sys.argv[4] if len(sys.argv) > 4 else None
        cmd_check(sys.argv[2], dump, only)
    return 0


if __name__ == "__main__":
    sys.exit(main())
