"""Generates the four 32 x 32 message icons into src/skin/res (placeholders for now)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from bmp import write_bmp  # noqa: E402

RES = os.path.join(os.path.dirname(__file__), "..", "..", "src", "skin", "res")

ICONS = {
    "msg_error.bmp": (0xE0, 0x20, 0x20),
    "msg_warning.bmp": (0xF0, 0xD0, 0x20),
    "msg_information.bmp": (0x20, 0x40, 0xE0),
    "msg_question.bmp": (0x20, 0x40, 0xE0),
}

if __name__ == "__main__":
    for name, colour in ICONS.items():
        write_bmp(os.path.join(RES, name), 32, 32, lambda x, y, c=colour: c)
