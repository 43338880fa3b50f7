#!/usr/bin/env python3
"""doc_links.py SOURCE_DIR - every link and picture of README.md and docs/*.md that names a file
of the tree leads to one, taken from the page's own folder as a reader's viewer takes it: a page
moved into docs/ keeps working only if its links moved with it. Web addresses and anchors within
a page are not followed. Prints each broken link with its page and line; exits 1 if there is one."""
import pathlib
import re
import sys

# [text](target) and ![alt](target); a target may carry a "#part" or a "title".
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def broken_links(root: pathlib.Path):
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for page in pages:
        in_code = False
        for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
            if line.lstrip().startswith("```"):
                in_code = not in_code
            if in_code:
                continue
            for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
                if re.match(r"[a-z]+:", target) or target.startswith("#"):
                    continue
                file = page.parent / target.split("#", 1)[0]
                if not file.exists():
                    yield f"{page.relative_to(root)}:{number}: {target} leads to no file (looked for {file.relative_to(root)})"


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    problems = list(broken_links(root))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} broken links" if problems else "every link leads to a file")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
