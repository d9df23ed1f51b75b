#!/usr/bin/env python3
"""Renders the user guide (Markdown) as one HTML page for the browser.

    render-guide.py guide.md guide.html

Needs the Python Markdown package (Debian: python3-markdown). The pictures
are referenced by their file names, so the page is read from a directory that
holds them too (share/doc/orvelle once installed)."""
import html
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: sans-serif; line-height: 1.45; max-width: 56em; margin: 2em auto; padding: 0 1em; color: #1a1a1a; }}
h1, h2, h3 {{ color: #1e285a; }}
code, pre {{ font-family: monospace; background: #f3f3f6; }}
pre {{ padding: 0.6em 0.8em; overflow-x: auto; }}
table {{ border-collapse: collapse; margin: 0.8em 0; }}
th, td {{ border: 1px solid #c8c8d0; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }}
th {{ background: #eceef6; }}
img {{ max-width: 100%; border: 1px solid #c8c8d0; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: render-guide.py GUIDE.md GUIDE.html\n")
        return 2
    with open(argv[1], encoding="utf-8") as source:
        text = source.read()
    title = "Orvelle user guide"
    for line in text.splitlines():
        if line.startswith("# "):
            title = line[2:].strip()
            break
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"], output_format="html")
    with open(argv[2], "w", encoding="utf-8") as page:
        page.write(PAGE.format(title=html.escape(title), body=body))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
