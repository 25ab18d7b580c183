#!/usr/bin/env python3
"""Checks that the documentation says what the sources hold.

  check_docs.py reference SOURCE_DIR
      every function include/tavbmp.h declares has a manual page under
      docs/man/man3 (its own, or a .so link to the page that names it) with
      the sections a library page has, and a section in docs/api.md; every
      page another page refers to exists.
  check_docs.py examples SOURCE_DIR
      every code block of README.md, docs/*.md and the manual pages that is
      marked as a file under examples/ reads exactly as that file, every one
      marked as an excerpt is a run of its lines, and every complete program
      shown is marked as a file (so the suite compiles and runs it).
  check_docs.py links SOURCE_DIR
      every relative link of README.md and docs/*.md points at a file that
      exists, and at a heading that exists when it names one.
  check_docs.py manuals SOURCE_DIR
      every manual page renders with no warning from `groff -man -ww -z` and
      from `man --warnings`, as Debian's lintian runs it, and `man -w` finds
      every function's page by its name.
  check_docs.py installed BUILD_DIR WORK_DIR SOURCE_DIR
      `cmake --install` of the development component puts every manual page
      into share/man/man3, where `man -w` finds each function's page.

Exits with 0 when all holds, 1 naming each difference, 77 when a program
the check needs (groff, man) is missing.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

SKIP = 77

# Sections of a function's page, in the order of the Linux man-pages project;
# other sections (NOTES, BUGS) may come between them.
FUNCTION_PAGE_SECTIONS = ["NAME", "LIBRARY", "SYNOPSIS", "DESCRIPTION", "RETURN VALUE", "ERRORS",
                          "ATTRIBUTES", "VERSIONS", "EXAMPLES", "SEE ALSO"]
# Markers that tie a code block to a file under examples/, on the line before
# the block: "<!-- file: examples/x.c -->" in Markdown, '.\" file: examples/x.c'
# in a manual page; "excerpt" instead of "file" for a run of the file's lines.
MARKDOWN_MARKER = re.compile(r"^<!-- (file|excerpt): (\S+) -->$")
ROFF_MARKER = re.compile(r'^\.\\" (file|excerpt): (\S+)$')


class Failures:
    def __init__(self):
        self.messages = []

    def add(self, message):
        self.messages.append(message)

    def report(self, passed_message):
        for message in self.messages:
            print("FAIL  " + message)
        if not self.messages:
            print(passed_message)
        return 1 if self.messages else 0


def declared_functions(source_dir):
    header = (source_dir / "include" / "tavbmp.h").read_text()
    names = re.findall(r"\bTAVBMP_API\s+[\w\s*]+?\bTAVBMP_CALL\s+(\w+)\s*\(", header)
    if len(names) < 3:
        sys.exit("include/tavbmp.h: found only %d declared functions" % len(names))
    return names


def manual_pages(source_dir):
    return sorted((source_dir / "docs" / "man" / "man3").glob("*.3"))


def so_target(page):
    """The page a `.so` page stands for, or None for a page of its own."""
    match = re.match(r"^\.so (man3/\S+)\s*$", page.read_text())
    return page.parent.parent / match.group(1) if match else None


def page_sections(text):
    return re.findall(r'^\.SH "?([^"\n]+?)"?\s*$', text, re.M)


def section_text(text, name):
    match = re.search(r"^\.SH %s\n(.*?)(?=^\.SH |\Z)" % re.escape(name), text, re.M | re.S)
    return match.group(1) if match else ""


def names_of_page(text):
    """The names a page's NAME section lists before "\\-"."""
    name_line = section_text(text, "NAME").replace("\n", " ")
    return [name.strip() for name in name_line.split("\\-")[0].split(",") if name.strip()]


def markdown_headings(text):
    headings, in_fence = [], False
    for line in text.splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
        elif not in_fence and re.match(r"^#{1,6} ", line):
            headings.append(line.lstrip("#").strip())
    return headings


def check_reference(source_dir):
    failures = Failures()
    functions = declared_functions(source_dir)
    man_dir = source_dir / "docs" / "man" / "man3"
    for function in functions:
        page = man_dir / (function + ".3")
        if not page.is_file():
            failures.add("%s has no manual page %s" % (function, page.relative_to(source_dir)))
            continue
        target = so_target(page)
        if target is not None:
            if not target.is_file():
                failures.add("%s links to %s, which does not exist" % (page.name, target))
                continue
            page = target
        text = page.read_text()
        if function not in names_of_page(text):
            failures.add("%s does not name %s in its NAME section" % (page.name, function))
        if not re.search(r"\b%s\(" % re.escape(function), section_text(text, "SYNOPSIS")):
            failures.add("the SYNOPSIS of %s does not declare %s" % (page.name, function))
    for page in manual_pages(source_dir):
        if so_target(page) is not None:
            continue
        text = page.read_text()
        sections = page_sections(text)
        expected = FUNCTION_PAGE_SECTIONS if page.stem != "tavbmp" else [
            name for name in FUNCTION_PAGE_SECTIONS if name not in ("RETURN VALUE", "ERRORS")]
        in_order = [name for name in sections if name in expected]
        if in_order != expected:
            failures.add("%s has the sections %s, not %s in this order" % (
                page.name, ", ".join(sections), ", ".join(expected)))
        if "#include <tavbmp.h>" not in section_text(text, "SYNOPSIS"):
            failures.add("the SYNOPSIS of %s does not include <tavbmp.h>" % page.name)
        if "\\-ltavbmp" not in section_text(text, "LIBRARY"):
            failures.add("the LIBRARY section of %s does not give -ltavbmp" % page.name)
        if not re.search(r"^\.TH %s 3 " % re.escape(page.stem), text, re.M):
            failures.add("%s does not start its title with %s 3" % (page.name, page.stem))
        for referred in sorted(set(re.findall(r"^\.BR (\S+) \(3\)", text, re.M))):
            if not (man_dir / (referred.replace("\\-", "-") + ".3")).is_file():
                failures.add("%s refers to %s(3), which has no page" % (page.name, referred))
    overview = section_text((man_dir / "tavbmp.3").read_text(), "SYNOPSIS")
    for function in functions:
        if not re.search(r"\b%s\(" % re.escape(function), overview):
            failures.add("the SYNOPSIS of tavbmp.3 does not declare %s" % function)
    api = source_dir / "docs" / "api.md"
    headings = markdown_headings(api.read_text())
    for function in functions:
        if not any(re.search(r"`%s`" % re.escape(function), heading) for heading in headings):
            failures.add("docs/api.md has no section whose heading names `%s`" % function)
    return failures.report("%d functions of tavbmp.h, each with a manual page and a section of "
                           "docs/api.md" % len(functions))


def roff_to_text(line):
    """A line of an .EX block as the reader sees it."""
    for escape, character in (("\\&", ""), ("\\-", "-"), ("\\(aq", "'"), ("\\(ga", "`"),
                              ("\\(dq", '"'), ("\\(ti", "~"), ("\\(ha", "^"), ("\\e", "\\")):
        line = line.replace(escape, character)
    return line


def marked_blocks(path):
    """(kind, example path, lines of the block, line number) for each marked
    code block of a Markdown file or a manual page, and every unmarked block
    as kind None."""
    lines = path.read_text().splitlines()
    blocks = []
    markdown = path.suffix == ".md"
    index = 0
    while index < len(lines):
        line = lines[index]
        opens = line.startswith("```") if markdown else line == ".EX"
        if not opens:
            index += 1
            continue
        start = index + 1
        end = start
        while end < len(lines) and not (lines[end].startswith("```") if markdown
                                        else lines[end] == ".EE"):
            end += 1
        body = lines[start:end] if markdown else [roff_to_text(text) for text in lines[start:end]]
        # The marker stands on the line before the block (before `.in +4n` in a page).
        marker = None
        for previous in lines[max(0, index - 2):index][::-1]:
            marker = (MARKDOWN_MARKER if markdown else ROFF_MARKER).match(previous)
            if marker:
                break
        kind, example = (marker.group(1), marker.group(2)) if marker else (None, None)
        blocks.append((kind, example, body, start))
        index = end + 1
    return blocks


def documents(source_dir):
    return [source_dir / "README.md"] + sorted((source_dir / "docs").rglob("*.md")) + [
        page for page in manual_pages(source_dir) if so_target(page) is None]


def check_examples(source_dir):
    failures = Failures()
    shown = set()
    for document in documents(source_dir):
        where = document.relative_to(source_dir)
        for kind, example, body, line in marked_blocks(document):
            if kind is None:
                if any(re.search(r"\bint\s+w?main\s*\(", text) for text in body):
                    failures.add("%s:%d shows a complete program that is not a file under "
                                 "examples/ marked before the block" % (where, line))
                continue
            example_path = source_dir / example
            if not example.startswith("examples/") or not example_path.is_file():
                failures.add("%s:%d names %s, which is not a file under examples/"
                             % (where, line, example))
                continue
            shown.add(example)
            file_lines = example_path.read_text().splitlines()
            if kind == "file" and body != file_lines:
                failures.add("%s:%d does not read as %s: %s" % (
                    where, line, example, first_difference(body, file_lines)))
            if kind == "excerpt" and not is_run_of(body, file_lines):
                failures.add("%s:%d is not a run of lines of %s" % (where, line, example))
    return failures.report("every example shown is its file under examples/ (%s)"
                           % ", ".join(sorted(shown)))


def first_difference(shown, actual):
    for number, (left, right) in enumerate(zip(shown, actual), 1):
        if left != right:
            return "line %d is %r, the file has %r" % (number, left, right)
    return "%d lines shown, the file has %d" % (len(shown), len(actual))


def is_run_of(excerpt, lines):
    return bool(excerpt) and any(lines[start:start + len(excerpt)] == excerpt
                                 for start in range(len(lines) - len(excerpt) + 1))


def github_anchor(heading):
    heading = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).strip().lower()
    return re.sub(r"[^\w\- ]", "", heading).replace(" ", "-")


def github_anchors(headings):
    """The anchors of headings as GitHub makes them: a repeated one gets -1, -2."""
    anchors, seen = [], {}
    for heading in headings:
        anchor = github_anchor(heading)
        count = seen.get(anchor, 0)
        anchors.append(anchor if count == 0 else "%s-%d" % (anchor, count))
        seen[anchor] = count + 1
    return anchors


def check_links(source_dir):
    failures = Failures()
    checked = 0
    for document in documents(source_dir):
        if document.suffix != ".md":
            continue
        text = document.read_text()
        # Links in code are code, not links.
        prose = re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)
        prose = re.sub(r"`[^`\n]*`", "", prose)
        for target in re.findall(r"\]\(([^)\s]+)\)", prose):
            if re.match(r"^[a-z]+:", target):
                continue
            checked += 1
            path_part, _, anchor = target.partition("#")
            linked = (document.parent / path_part).resolve() if path_part else document
            where = document.relative_to(source_dir)
            if not linked.exists():
                failures.add("%s links to %s, which does not exist" % (where, target))
            elif anchor and linked.suffix == ".md":
                anchors = github_anchors(markdown_headings(linked.read_text()))
                if anchor not in anchors:
                    failures.add("%s links to %s, but %s has no such heading"
                                 % (where, target, linked.name))
    return failures.report("%d relative links, each to a file (and heading) that exists" % checked)


def run_quietly(command, cwd, extra_env=None):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    env.update(extra_env or {})
    result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def check_manuals(source_dir):
    for program in ("groff", "man"):
        if shutil.which(program) is None:
            print("%s not found (Debian packages groff-base, man-db): manual pages not checked"
                  % program)
            return SKIP
    failures = Failures()
    man_root = source_dir / "docs" / "man"
    pages = manual_pages(source_dir)
    for page in pages:
        relative = str(page.relative_to(man_root))
        # From the top of the manual tree, where `.so man3/...` resolves.
        for command in (["groff", "-man", "-ww", "-z", relative],
                        ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", relative]):
            status, _, errors = run_quietly(command, man_root)
            if status != 0 or errors.strip():
                failures.add("%s: %s\n%s" % (" ".join(command), status, errors.strip()))
    failures.messages += find_every_page(man_root, declared_functions(source_dir))
    return failures.report("%d manual pages render with no warning; man finds each function's page"
                           % len(pages))


def find_every_page(man_root, functions):
    """What `man -w` does not find in the manual tree MAN_ROOT, by name."""
    missing = []
    for name in functions + ["tavbmp"]:
        status, found, errors = run_quietly(["man", "-w", "3", name], man_root,
                                            {"MANPATH": str(man_root)})
        if status != 0 or not found.strip().startswith(str(man_root)):
            missing.append("man -w 3 %s in %s: %s%s" % (name, man_root, found.strip(),
                                                        errors.strip()))
    return missing


def check_installed(build_dir, work_dir, source_dir):
    if shutil.which("man") is None:
        print("man not found (Debian package man-db): the installed pages are not looked up")
        return SKIP
    failures = Failures()
    prefix = work_dir / "prefix"
    shutil.rmtree(work_dir, ignore_errors=True)
    subprocess.run([os.environ.get("CMAKE", "cmake"), "--install", str(build_dir), "--prefix", str(prefix), "--component",
                    "development"], check=True, stdout=subprocess.DEVNULL)
    man_root = prefix / "share" / "man"
    installed = sorted(path.name for path in (man_root / "man3").glob("*"))
    expected = [page.name for page in manual_pages(source_dir)]
    if installed != expected:
        failures.add("share/man/man3 holds %s, not %s" % (installed, expected))
    for page in manual_pages(source_dir):
        copy = man_root / "man3" / page.name
        if copy.is_file() and copy.read_bytes() != page.read_bytes():
            failures.add("share/man/man3/%s is not docs/man/man3/%s" % (page.name, page.name))
    failures.messages += find_every_page(man_root.resolve(), declared_functions(source_dir))
    return failures.report("the development component installs %d manual pages into "
                           "share/man/man3, and man finds each function's page" % len(expected))


def main(arguments):
    checks = {"reference": check_reference, "examples": check_examples, "links": check_links,
              "manuals": check_manuals}
    if len(arguments) == 2 and arguments[0] in checks:
        return checks[arguments[0]](pathlib.Path(arguments[1]).resolve())
    if len(arguments) == 4 and arguments[0] == "installed":
        return check_installed(*(pathlib.Path(argument).resolve() for argument in arguments[1:]))
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
