#!/usr/bin/env python3
"""Draws the face pictures of the shipped voices into data/Language.

Each face is written as a small SVG drawing and turned into a 64 x 64 PNG by ImageMagick
(`convert`), rendered at four times the size first so that the edges come out smooth. The
program shows the faces at 32 x 32, so each one is told apart by large shapes and colours: its
own background colour, hair colour and style, and one extra feature (glasses, beard, beret, bow).

Usage: scripts/make-faces.py [output folder]   (default: data/Language beside this script)
"""

import os
import subprocess
import sys
import tempfile

SIZE = 64


def svg(body, background):
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 64 64">
<rect x="0" y="0" width="64" height="64" rx="10" ry="10" fill="{background}"/>
{body}
</svg>
"""


def head(skin, outline="#5a3a22"):
    # Ears, then the face itself.
    return f"""<circle cx="14" cy="34" r="5" fill="{skin}" stroke="{outline}" stroke-width="1.5"/>
<circle cx="50" cy="34" r="5" fill="{skin}" stroke="{outline}" stroke-width="1.5"/>
<ellipse cx="32" cy="34" rx="17" ry="19" fill="{skin}" stroke="{outline}" stroke-width="1.5"/>"""


def eyes(y=32, color="#222222"):
    return f"""<circle cx="25" cy="{y}" r="3" fill="{color}"/>
<circle cx="39" cy="{y}" r="3" fill="{color}"/>
<circle cx="26" cy="{y - 1}" r="1" fill="#ffffff"/>
<circle cx="40" cy="{y - 1}" r="1" fill="#ffffff"/>"""


def smile(color="#8b2c2c", width=2.5, y=41):
    return (f'<path d="M 24 {y} Q 32 {y + 8} 40 {y}" fill="none" stroke="{color}" '
            f'stroke-width="{width}" stroke-linecap="round"/>')


def cheeks():
    return """<circle cx="21" cy="40" r="3" fill="#f29a9a" opacity="0.6"/>
<circle cx="43" cy="40" r="3" fill="#f29a9a" opacity="0.6"/>"""


FACES = {
    # English 1: short brown hair, blue background.
    "Sam.png": svg(
        head("#f6cfa8")
        + """
<path d="M 14 30 Q 14 11 32 11 Q 50 11 50 30 Q 44 20 32 21 Q 22 21 14 30 Z" fill="#7a4a1e"/>"""
        + eyes() + smile() + cheeks(),
        "#4f8fd6"),
    # English 2: long dark hair falling past the ears, fringe, pink background.
    "Nora.png": svg(
        """<path d="M 10 58 Q 8 16 32 12 Q 56 16 54 58 Z" fill="#3b2417"/>"""
        + head("#f3c9a5")
        + """
<path d="M 15 30 Q 18 13 32 13 Q 46 13 49 30 Q 40 22 30 24 Q 22 24 15 30 Z" fill="#3b2417"/>"""
        + eyes() + smile("#c2185b") + cheeks(),
        "#f08fb5"),
    # English 3: grey hair, beard and round glasses, green background.
    "Oliver.png": svg(
        head("#eac09a")
        + """
<path d="M 15 40 Q 16 56 32 56 Q 48 56 49 40 Q 46 47 32 47 Q 18 47 15 40 Z" fill="#9e9e9e"/>
<path d="M 14 28 Q 16 12 32 12 Q 48 12 50 28 Q 42 19 32 19 Q 22 19 14 28 Z" fill="#bdbdbd"/>"""
        + eyes()
        + """
<circle cx="25" cy="32" r="6" fill="none" stroke="#222222" stroke-width="2"/>
<circle cx="39" cy="32" r="6" fill="none" stroke="#222222" stroke-width="2"/>
<line x1="31" y1="32" x2="33" y2="32" stroke="#222222" stroke-width="2"/>"""
        + smile("#5d2a1a", 2.5, 42),
        "#5cb85c"),
    # English 4: red curly hair with a green bow, purple background.
    "Isla.png": svg(
        """<circle cx="14" cy="24" r="8" fill="#d9541e"/><circle cx="50" cy="24" r="8" fill="#d9541e"/>
<circle cx="12" cy="38" r="7" fill="#d9541e"/><circle cx="52" cy="38" r="7" fill="#d9541e"/>"""
        + head("#f8d7bd")
        + """
<path d="M 15 30 Q 15 12 32 12 Q 49 12 49 30 Q 44 22 38 24 Q 32 18 26 24 Q 20 22 15 30 Z"
 fill="#d9541e"/>
<path d="M 40 12 L 48 7 L 48 17 Z M 40 12 L 32 7 L 32 17 Z" fill="#2e9d4f"/>
<circle cx="40" cy="12" r="2.5" fill="#1f7a3a"/>"""
        + eyes() + smile("#c2185b") + cheeks()
        + """
<circle cx="22" cy="37" r="0.9" fill="#b5651d"/><circle cx="42" cy="37" r="0.9" fill="#b5651d"/>""",
        "#8e6bd1"),
    # French 1: black hair under a navy beret, moustache, orange background.
    "Luc.png": svg(
        head("#e8b98f")
        + """
<path d="M 15 30 Q 16 20 32 20 Q 48 20 49 30 L 49 26 Q 32 18 15 26 Z" fill="#1c1c1c"/>
<ellipse cx="31" cy="18" rx="20" ry="8" fill="#1f3a73"/>
<circle cx="31" cy="9" r="2.5" fill="#1f3a73"/>"""
        + eyes()
        + """
<path d="M 22 41 Q 27 37 32 40 Q 37 37 42 41 Q 37 40 32 42 Q 27 40 22 41 Z" fill="#1c1c1c"/>"""
        + smile("#8b2c2c", 2.2, 44),
        "#f39c34"),
    # French 2: blonde bob, red lips and earrings, teal background.
    "Margot.png": svg(
        """<path d="M 6 50 Q 4 9 32 8 Q 60 9 58 50 Q 50 46 46 50 L 18 50 Q 14 46 6 50 Z"
 fill="#f2c94c" stroke="#c9a227" stroke-width="1"/>"""
        + head("#f7d4b5")
        + """
<path d="M 14 30 Q 14 13 32 13 Q 50 13 50 30 Q 46 24 40 25 Q 36 21 32 25 Q 28 21 24 25 Q 18 24 14 30 Z"
 fill="#f2c94c"/>
<circle cx="14" cy="42" r="2.5" fill="#d32f2f"/><circle cx="50" cy="42" r="2.5" fill="#d32f2f"/>"""
        + eyes()
        + """
<path d="M 26 42 Q 32 48 38 42 Q 32 44 26 42 Z" fill="#d32f2f" stroke="#d32f2f"
 stroke-width="1.5" stroke-linejoin="round"/>"""
        + cheeks(),
        "#26a69a"),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "Language")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, drawing in FACES.items():
            source = os.path.join(tmp, name.replace(".png", ".svg"))
            with open(source, "w", encoding="utf-8") as f:
                f.write(drawing)
            target = os.path.join(out, name)
            subprocess.run(["convert", "-background", "none", source, "-resize",
                            f"{SIZE}x{SIZE}", "-strip", f"PNG32:{target}"], check=True)
            print(target)


if __name__ == "__main__":
    main()
