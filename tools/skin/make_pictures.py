"""Generates the skin pictures into src/skin/res (placeholders for now)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from bmp import write_bmp  # noqa: E402

RES = os.path.join(os.path.dirname(__file__), "..", "..", "src", "skin", "res")


def solid(colour):
    return lambda x, y: colour


PICTURES = {
    "strip.bmp": (500, 22, solid((0x28, 0x20, 0x50))),
    "texture.bmp": (579, 21, solid((0xC3, 0xBF, 0xBE))),
    "title_plate.bmp": (95, 22, solid((0xD8, 0xD8, 0xD8))),
    "exit_normal.bmp": (15, 15, solid((0xFF, 0xFF, 0xFF))),
    "exit_pressed.bmp": (16, 15, solid((0xC0, 0xD0, 0xFF))),
}

if __name__ == "__main__":
    for name, (w, h, pixel) in PICTURES.items():
        write_bmp(os.path.join(RES, name), w, h, pixel)
