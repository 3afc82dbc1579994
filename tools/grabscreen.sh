#!/usr/bin/env bash
# A picture of an X display's screen as the server shows it, as a PNG:
#   tools/grabscreen.sh OUT.png [DISPLAY]
# Reads the root window in one piece. (Where windows have colormaps of their own, as Qt's have,
# `xwd -root` reads them one by one and stacks them itself; on a virtual display with fluxbox it
# shows the program's message boxes black although the screen shows them drawn.)
set -eu
out=$1
export DISPLAY=${2:-${DISPLAY:?no display}}
python3 - "$out.ppm" <<'PY'
import ctypes, ctypes.util, sys

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]

x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
screen = x.XDefaultScreen(ctypes.c_void_p(display))
width = x.XDisplayWidth(ctypes.c_void_p(display), screen)
height = x.XDisplayHeight(ctypes.c_void_p(display), screen)
ZPIXMAP = 2
image = x.XGetImage(display, x.XDefaultRootWindow(display), 0, 0, width, height, 0xFFFFFFFF, ZPIXMAP)
if not image or image.contents.bits_per_pixel != 32:
    sys.exit("only 24-bit screens of 32 bits a pixel are read")
im = image.contents
raw = ctypes.string_at(im.data, im.bytes_per_line * height)
rgb = bytearray(width * height * 3)
for y in range(height):
    row = raw[y * im.bytes_per_line:y * im.bytes_per_line + width * 4]
    # Little-endian 0x00RRGGBB pixels: blue, green, red, padding.
    rgb[y * width * 3 + 0:(y + 1) * width * 3:3] = row[2::4]
    rgb[y * width * 3 + 1:(y + 1) * width * 3:3] = row[1::4]
    rgb[y * width * 3 + 2:(y + 1) * width * 3:3] = row[0::4]
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (width, height))
    f.write(rgb)
PY
pnmtopng "$out.ppm" >"$out"
rm -f "$out.ppm"
