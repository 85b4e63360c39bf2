#!/usr/bin/env python3
"""Holds the documents to the tree.

Every path that begins with a top folder of the tree must exist: the backticked ones of
README.md and docs/*.md, and those written in the comments of the .cpp and .hpp files. Each
pair of a name and the file it is in, `name` (`path`) in a document or name (path) in a
comment, must name a file that declares that name. A path with a `*` must match at least one
file; the install paths and placeholders that name no file of the tree are on ALLOWED below,
each with the reason.

    python3 check_doc_paths.py SOURCE_DIR     check the tree, list every mismatch
    python3 check_doc_paths.py --self-test    check the checker on small trees of its own
"""

import glob
import os
import re
import sys
import tempfile

TOP_FOLDERS = ("converter", "numtext", "runtime", "error", "include", "tests", "fuzz", "bench",
               "docs", "cmake", ".ci")

# Paths that name no file of the tree, and why they are written anyway.
ALLOWED = {
    # Placeholders: one folder or file for each target, platform or build.
    "fuzz/corpus/<target>/": "the seed folder of each fuzz target",
    "runtime/platform_<name>.cpp": "the platform layer of a new platform",
    ".ci/stages/NN-name.sh": "the script of a new CI stage, named by its number and name",
}

_TOP = "|".join(re.escape(folder) for folder in TOP_FOLDERS)
# A path as a whole backticked span.
SPAN_PATH = re.compile(r"^(?:%s)/[^\s`]*$" % _TOP)
# A path in running text: not the tail of a longer path or word.
BARE_PATH = re.compile(r"(?<![\w./<>*-])((?:%s)/[\w./<>*+-]*)" % _TOP)
SPAN = re.compile(r"`([^`]+)`")
# `name` (`path`: a backticked identifier, possibly qualified or called, then a backticked path
# first in parentheses.
SPAN_PAIR = re.compile(r"`([A-Za-z_][\w:]*)(?:\([^`]*\))?`\s*\(`((?:%s)/[^\s`]*)`" % _TOP)
# name (path in a comment, where the name is plainly code: it has an underscore or a "::", or
# an upper-case letter after a lower-case one (plain words such as "layer (runtime/...)" or
# "POSIX (runtime/...)" are not).
COMMENT_PAIR = re.compile(r"(?<![\w:])([A-Za-z_][\w:]*)\s+\(((?:%s)/[\w./-]*)" % _TOP)
CODE_LIKE = re.compile(r"_|::|[a-z][A-Z]")


def strip_path(path):
    """A path in running text, without the punctuation of the sentence around it."""
    return path.rstrip(".,:;")


def cpp_comments_and_code(text):
    """The comments of a C++ file (one line of text for each line that has one) and its code
    with the comments and the contents of literals left out."""
    comments, code = [], []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            comments.append(text[i + 2:end])
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end
            comments.extend(text[i + 2:end].split("\n"))
            i = end + 2
        elif c == '"' or (c == "'" and not _is_digit_separator(text, i)):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            code.append(c + c)
            i = j + 1
        else:
            code.append(c)
            i += 1
    return comments, "".join(code)


def _is_digit_separator(text, i):
    """Whether the quote at i separates digits (20'000) rather than opening a character."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_'"):
        j -= 1
    return j < i and text[j].isdigit()


def declares(code, name):
    """Whether `code` (a file's code without comments and literals) declares or defines the
    last part of `name`: the word followed by what follows a name in a declaration, or after
    struct, class, enum, using or namespace."""
    word = re.escape(name.split("::")[-1] if not name.endswith("::") else name.split("::")[-2])
    return re.search(r"\b(?:struct|class|enum(?:\s+class)?|using|namespace)\s+%s\b|"
                     r"\b%s\s*(?:\(|\{|=|;|\[|:[^:]|,)" % (word, word), code) is not None


def markdown_text(text):
    """A document without its fenced code blocks, whose paths are commands, not references."""
    return re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)


def source_files(root):
    """The .cpp and .hpp files of the top folders, not those of a build folder inside them."""
    for top in TOP_FOLDERS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            if "CMakeCache.txt" in files:
                subfolders[:] = []
                continue
            subfolders.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".hpp")):
                    yield os.path.join(folder, name)


class Check:
    def __init__(self, root):
        self.root = root
        self.problems = []
        self._code = {}
        self.paths = 0
        self.pairs = 0

    def where(self, file):
        return os.path.relpath(file, self.root)

    def path(self, file, path):
        self.paths += 1
        if path in ALLOWED:
            return
        full = os.path.join(self.root, path)
        found = glob.glob(full) if "*" in path else os.path.exists(full)
        if not found:
            self.problems.append("%s: %s names no file of the tree" % (self.where(file), path))

    def pair(self, file, name, path):
        full = os.path.join(self.root, path)
        if not os.path.isfile(full):
            return  # reported by path()
        self.pairs += 1
        if full not in self._code:
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            self._code[full] = cpp_comments_and_code(text)[1] if full.endswith(
                (".cpp", ".hpp")) else text
        if not declares(self._code[full], name):
            self.problems.append("%s: %s is not declared in %s" % (self.where(file), name, path))

    def document(self, file):
        with open(file, encoding="utf-8") as f:
            text = markdown_text(f.read())
        for span in SPAN.findall(text):
            if SPAN_PATH.match(span):
                self.path(file, span)
        for name, path in SPAN_PAIR.findall(text):
            self.pair(file, name, path)

    def source(self, file):
        with open(file, encoding="utf-8", errors="replace") as f:
            comments = " \n".join(cpp_comments_and_code(f.read())[0])
        for path in BARE_PATH.findall(comments):
            self.path(file, strip_path(path))
        for name, path in COMMENT_PAIR.findall(comments):
            if CODE_LIKE.search(name):
                self.pair(file, name, strip_path(path))
        for name, path in SPAN_PAIR.findall(comments):
            self.pair(file, name, path)

    def run(self):
        documents = [os.path.join(self.root, "README.md")]
        documents += sorted(glob.glob(os.path.join(self.root, "docs", "*.md")))
        for file in documents:
            self.document(file)
        for file in source_files(self.root):
            self.source(file)
        return self.problems


def self_test():
    """Small trees, each with one fault the check must report (or none), against the check."""
    base = {
        "README.md": "The run frame is `run_program` (`runtime/program.hpp`).\n",
        "docs/design.md": "Seeds in `fuzz/corpus/<target>/`; `numtext/*.hpp` are internal.\n"
                          "```\nbuild/gcc/tests/not_a_file\ntests/not_a_file\n```\n",
        "runtime/program.hpp": "// Raised by raise_error (error/error.hpp); see runtime/program.hpp.\n"
                               "int run_program(int tail);\n",
        "error/error.hpp": "[[noreturn]] void raise_error(int number);\n"
                           "constexpr int big = 20'000;  // a comment after a digit separator\n"
                           "const char* text = \"// runtime/in_a_string.hpp\";\n",
        "numtext/extended.hpp": "struct Extended {};\n",
    }
    cases = [
        # (what, changes to the base tree, the text the report must hold; None: no report)
        ("the base tree", {}, None),
        ("a document names a missing file",
         {"docs/design.md": "See `runtime/gone.cpp`.\n"}, "runtime/gone.cpp names no file"),
        ("a comment names a missing file",
         {"numtext/extended.hpp": "// Kept in runtime/error.hpp.\nstruct Extended {};\n"},
         "runtime/error.hpp names no file"),
        ("a file renamed under its references",
         {"error/error.hpp": None, "error/raise.hpp": "void raise_error(int number);\n"},
         "error/error.hpp names no file"),
        ("a document pairs a name with a file without it",
         {"README.md": "The run frame is `run_program` (`error/error.hpp`).\n"},
         "run_program is not declared in error/error.hpp"),
        ("a qualified name paired with a file without it",
         {"README.md": "`runtime::end_program` (`runtime/program.hpp`)\n"},
         "runtime::end_program is not declared"),
        ("a comment pairs a name with a file without it",
         {"numtext/extended.hpp": "// See raise_error (numtext/extended.hpp).\nstruct Extended {};\n"},
         "raise_error is not declared in numtext/extended.hpp"),
        ("a name that a file only mentions in a comment",
         {"numtext/extended.hpp": "// run_program\nstruct Extended {};\n",
          "README.md": "`run_program` (`numtext/extended.hpp`)\n"},
         "run_program is not declared in numtext/extended.hpp"),
        ("a comment after a digit separator names a missing file",
         {"numtext/extended.hpp": "constexpr int big = 20'000;  // see runtime/gone.hpp\n"},
         "runtime/gone.hpp names no file"),
        ("a pattern that matches no file",
         {"docs/design.md": "`converter/*.hpp`\n"}, "converter/*.hpp names no file"),
    ]
    failures = 0
    for what, changes, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            tree = dict(base)
            tree.update(changes)
            for path, text in tree.items():
                if text is None:
                    continue
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            problems = Check(root).run()
            if expected is None:
                good = not problems
            else:
                good = len(problems) == 1 and expected in problems[0]
            if not good:
                failures += 1
                print("FAIL %s: expected %s, reported %s" % (what, expected or "nothing", problems))
    print("%d of %d cases as expected" % (len(cases) - failures, len(cases)))
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    check = Check(argv[1])
    problems = check.run()
    for problem in problems:
        print(problem)
    print("%d paths and %d name-file pairs checked, %d mismatches" %
          (check.paths, check.pairs, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
