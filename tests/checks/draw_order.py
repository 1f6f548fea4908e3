#!/usr/bin/env python3
"""Finds random draws whose order the compiler chooses.

GCC and Clang evaluate the arguments of one call (and the operands of + * < ...) in different
orders, so `Vec3(rnd.range(a, b), 0, rnd.range(a, b))` gives the desktop build and the browser
build different scenes from one seed. Every such place draws into named locals first.

A draw is a call of a drawing method (range, value, next, real, below) on a random stream
(a variable of one of STREAM_TYPES, `auto& x = ...random()`, or `random()` / `draws()`
themselves), a call that is handed a stream, or a call of a function or lambda of src/ whose
body draws. Two draws are in conflict when they sit in different arguments of one call or in
different operands of an operator that does not sequence them (C++17 sequences && || ?: , =
<< >> and braced lists, which are therefore fine).

Usage: draw_order.py [ROOT]   (ROOT defaults to src/ beside this script's tests/ folder)
Runs its own table of cases first, so a checker that stopped finding anything fails too.
"""
import pathlib
import re
import sys

STREAM_TYPES = {"Random", "Rng", "Noise", "Draws", "SplitMix"}
DRAW_METHODS = {"range", "value", "next", "real", "below"}
STREAM_ACCESSORS = {"random", "draws"}
# Bare calls that draw wherever they appear (members of the streams and their wrappers).
BARE_DRAWS = {"random01"}
KEYWORD_HEADS = {"if", "while", "switch", "for"}
# Operators after which (or around which) C++17 fixes the order of evaluation.
SEQUENCING = {"&&", "||", "?", ":", ",", ";", "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
              "^=", "<<=", ">>=", "<<", ">>"}
OPENERS = {"(": ")", "[": "]", "{": "}"}

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d[\w.']*(?:[eEpP][+-]\w*)?)
  | (?P<op><<=|>>=|->\*|->|::|&&|\|\||<<|>>|[-+*/%&|^!=<>]=|\+\+|--|[^\s\w])
""", re.X)


def strip(src):
    """Comments, strings and character literals blanked (newlines kept for line numbers)."""
    out, i, n = [], 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", src[i:j]))
            i = j
        elif c == "R" and src.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', src[i:])
            end = src.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", src[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def tokenize(src):
    toks, line = [], 1
    for m in TOKEN.finditer(strip(src)):
        text = m.group(0)
        if m.lastgroup != "ws":
            toks.append((text, line))
        line += text.count("\n")
    return toks


def group(toks, i):
    """Index just past the bracket group opened at toks[i]."""
    depth = 0
    for j in range(i, len(toks)):
        t = toks[j][0]
        if t in OPENERS:
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
            if depth == 0:
                return j + 1
    return len(toks)


def opener(toks, close):
    """Index of the bracket that the one at toks[close] closes, or -1."""
    pair = {")": "(", "]": "["}[toks[close][0]]
    depth = 0
    for j in range(close, -1, -1):
        if toks[j][0] == toks[close][0]:
            depth += 1
        elif toks[j][0] == pair:
            depth -= 1
            if depth == 0:
                return j
    return -1


def split_top(toks, seps):
    """toks cut at separators outside any bracket."""
    parts, cur, depth = [], [], 0
    for tok in toks:
        t = tok[0]
        if t in OPENERS:
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
        if depth == 0 and t in seps:
            parts.append(cur)
            cur = []
        else:
            cur.append(tok)
    parts.append(cur)
    return [p for p in parts if p]


class Checker:
    def __init__(self, helpers=()):
        self.helpers = set(BARE_DRAWS) | set(helpers)
        self.streams = set()
        self.findings = []

    # --- what draws -------------------------------------------------------------------------
    def learn_streams(self, toks, by_value_only=False):
        """Names of the streams declared in toks (by value only: those a body owns)."""
        for i in range(len(toks) - 2):
            a, b, c = toks[i][0], toks[i + 1][0], toks[i + 2][0]
            if by_value_only and (a not in STREAM_TYPES or b in ("&", "*")):
                continue
            if a in STREAM_TYPES and re.match(r"\w", c) and b in ("&", "*"):
                self.streams.add(c)
            elif a in STREAM_TYPES and re.match(r"[A-Za-z_]", b) and c in (";", "(", "{", "=",
                                                                            ",", ")"):
                self.streams.add(b)
            elif a == "auto" and b in ("&", "*") and i + 4 < len(toks) and toks[i + 3][0] == "=":
                j = i + 4
                while j < len(toks) and toks[j][0] != ";":
                    if toks[j][0] in STREAM_ACCESSORS and toks[j + 1][0] == "(":
                        self.streams.add(c)
                        break
                    j += 1

    def is_draw_call(self, toks, i, end):
        """toks[i] is a name followed by the argument group toks[i+1:end]."""
        name = toks[i][0]
        prev = toks[i - 1][0] if i > 0 else ""
        if prev == "::" and name == "next":  # std::next
            return False
        if prev in (".", "->"):
            recv = toks[i - 2][0] if i > 1 else ""
            if name in DRAW_METHODS:
                if recv in self.streams:
                    return True
                if recv == ")" and self.receiver_is_accessor(toks, i - 2):
                    return True
        elif name in self.helpers and name not in STREAM_TYPES:
            return True
        # Handed a stream: the callee draws from it.
        for tok in toks[i + 2:end - 1]:
            if tok[0] in self.streams:
                return True
        return False

    def receiver_is_accessor(self, toks, close):
        j = opener(toks, close)
        return j > 0 and toks[j - 1][0] in STREAM_ACCESSORS

    def draws(self, toks):
        """Whether evaluating toks draws."""
        i = 0
        while i < len(toks):
            if toks[i][0] in OPENERS:
                end = group(toks, i)
                if toks[i][0] == "(" and i > 0 and re.match(r"\w", toks[i - 1][0]) and \
                        self.is_draw_call(toks, i - 1, end):
                    return True
                if self.draws(toks[i + 1:end - 1]):
                    return True
                i = end
            else:
                i += 1
        return False

    # --- where order is unspecified ---------------------------------------------------------
    def flag(self, toks, why):
        self.findings.append((toks[0][1], why, " ".join(t[0] for t in toks)[:160]))

    def unit(self, toks):
        """A statement or a braced list's element: sequenced against its neighbours."""
        i, start = 0, 0
        while i < len(toks):
            t = toks[i][0]
            if t in KEYWORD_HEADS and i + 1 < len(toks) and toks[i + 1][0] == "(":
                self.piece(toks[start:i])
                end = group(toks, i + 1)
                for part in split_top(toks[i + 2:end - 1], {";"}):
                    self.piece(part)
                i = start = end
            elif t in OPENERS:
                i = group(toks, i)
            else:
                i += 1
        self.piece(toks[start:])

    def piece(self, toks):
        for part in split_top(toks, SEQUENCING):
            self.operands(part)

    def operands(self, toks):
        """toks hold no sequencing operator at their top level."""
        drawing, i = 0, 0
        while i < len(toks):
            t = toks[i][0]
            if t in OPENERS:
                end = group(toks, i)
                inner = toks[i + 1:end - 1]
                is_call = t == "(" and i > 0 and re.match(r"\w", toks[i - 1][0]) and \
                    toks[i - 1][0] not in KEYWORD_HEADS
                if t == "{":
                    for part in split_top(inner, {";", ","}):
                        self.unit(part)
                elif is_call or t == "(":
                    args = split_top(inner, {","})
                    if sum(self.draws(a) for a in args) > 1:
                        self.flag(toks, "two arguments of one call draw")
                    for a in args:
                        self.piece(a)
                else:
                    self.piece(inner)
                if (is_call and self.is_draw_call(toks, i - 1, end)) or self.draws(inner):
                    drawing += 1
                i = end
            else:
                i += 1
        if drawing > 1:
            self.flag(toks, "two operands draw")

    def file(self, toks):
        for part in split_top(toks, {";"}):
            i, start = 0, 0
            # Brace groups of a statement (bodies) are units of their own.
            while i < len(part):
                if part[i][0] == "{" and not self.is_braced_list(part, i):
                    self.unit(part[start:i])
                    end = group(part, i)
                    self.file(part[i + 1:end - 1])
                    i = start = end
                elif part[i][0] in OPENERS:
                    i = group(part, i)
                else:
                    i += 1
            self.unit(part[start:])

    @staticmethod
    def is_braced_list(toks, i):
        """Whether the brace at toks[i] opens a braced list rather than a body."""
        prev = toks[i - 1][0] if i > 0 else ""
        depth = 0
        for tok in toks[:i]:
            depth += tok[0] in OPENERS
            depth -= tok[0] in (")", "]", "}")
            if depth == 0 and tok[0] in ("namespace", "struct", "class", "union", "enum",
                                         "extern"):
                return False
        return prev in ("=", "(", ",", "return", "{") or bool(re.match(r"\w", prev)) and \
            prev not in ("else", "do", "try", "const", "override", "final", "noexcept",
                         "mutable")


def helpers_of(sources):
    """Names of functions and lambdas whose body draws from a stream that outlives the call (the
    app's, a member), to a fixed point. A stream of the body's own (a procedural shape's seeded
    one) leaves calls of it free to run in any order; one handed in as a parameter makes the
    call a draw where it is passed (see is_draw_call)."""
    helpers = set()
    while True:
        found = set(helpers)
        for toks in sources:
            c = Checker(helpers)
            c.learn_streams(toks)
            for i in range(len(toks)):
                if toks[i][0] != "{":
                    continue
                name, params = definition_name(toks, i)
                if not name or name in found:
                    continue
                body = toks[i + 1:group(toks, i) - 1]
                own = Checker()
                own.learn_streams(params + [(")", 0)])
                own.learn_streams(body, by_value_only=True)
                saved = set(c.streams)
                c.streams -= own.streams | param_names(params) | other_locals(body)
                if c.draws(body):
                    found.add(name)
                c.streams = saved
        if found == helpers:
            return helpers
        helpers = found


def param_names(params):
    names = set()
    for p in split_top(params, {","}):
        p = split_top(p, {"="})[0]
        if p and re.match(r"[A-Za-z_]", p[-1][0]):
            names.add(p[-1][0])
    return names


def other_locals(body):
    """Names a body declares with auto for something other than a stream."""
    names = set()
    for i in range(len(body) - 2):
        if body[i][0] != "auto":
            continue
        j = i + 1 + (body[i + 1][0] in ("&", "*"))
        if j + 1 < len(body) and body[j + 1][0] == "=":
            init = next((p for p in split_top(body[j + 2:], {";"})), [])
            if not any(t[0] in STREAM_ACCESSORS for t in init):
                names.add(body[j][0])
    return names


def definition_name(toks, brace):
    """The function or lambda whose body opens at toks[brace] and its parameter tokens."""
    j = brace - 1
    while j >= 0 and toks[j][0] in ("const", "override", "final", "noexcept", "mutable"):
        j -= 1
    if j >= 0 and re.match(r"[\w>]", toks[j][0]) and j >= 2 and toks[j - 1][0] == "->":
        j -= 2  # trailing return type (one token)
    if j < 0 or toks[j][0] != ")":
        return None, []
    k = opener(toks, j)
    if k <= 0:
        return None, []
    before = toks[k - 1][0]
    if before == "]":  # lambda: auto NAME = [...](...) {
        m = opener(toks, k - 1)
        if m >= 2 and toks[m - 1][0] == "=" and re.match(r"[A-Za-z_]", toks[m - 2][0]):
            return toks[m - 2][0], toks[k + 1:j]
        return None, []
    if re.match(r"[A-Za-z_]", before) and before not in KEYWORD_HEADS | {"return"}:
        return before, toks[k + 1:j]
    return None, []


def check(named_sources):
    toks = {name: tokenize(text) for name, text in named_sources}
    helpers = helpers_of(list(toks.values()))
    out = []
    for name, t in toks.items():
        c = Checker(helpers)
        c.learn_streams(t)
        c.file(t)
        out += [(name, line, why, text) for line, why, text in sorted(set(c.findings))]
    return out


# (source, conflicts expected)
CASES = [
    ("void f(Random& rnd) { o.set(Vec3(rnd.range(-1, 1), 0, rnd.range(-1, 1))); }", 1),
    ("void f() { auto& r = app().random(); float x = r.range(0, 1) * r.range(0, 1); }", 1),
    ("void f() { Vec3 v(app().random().value(), 2, app().random().value()); }", 1),
    ("void f() {\n  Target = Vec3(a,\n    app().random().range(0, 1),\n    app().random().range(0, 2));\n}", 1),
    ("struct Rng { float next(); };\nvoid f(Rng& g) { blob(b, g, 1); const Vec3 c(1, g.next(), g.next()); }", 1),
    ("void f(Random& r) { auto between = [&r](float a, float c) { return a < c ? r.range(a, c) "
     ": r.range(c, a); };\n T = Vec3(between(0, 1), 1, between(2, 3)); }", 1),
    ("float pick(Random& r) { return r.range(0, 1); }\nvoid g(Random& q) { h(pick(q), pick(q)); }", 1),
    ("float around() { return app().random().range(0, 1); }\nvoid g() { h(around(), 1, around()); }", 1),
    # Sequenced, or one draw per argument list: fine.
    ("void f(Random& r) { const float z = r.range(0, 1), x = r.range(0, 1); o.set(Vec3(x, 0, z)); }", 0),
    ("void f(Random& r) { if (r.range(1, 100) > 20) v = r.range(3, 7); }", 0),
    ("void f(Random& r) { int a = r.range(0, 3) < 1 ? r.range(0, 1) : r.range(1, 2); }", 0),
    ("void f(Random& r) { v[r.range(0, 3)] = r.range(0, 1); }", 0),
    ("void f(Random& r) { Vec3 v{r.range(0, 1), r.range(0, 1)}; ok(r.range(0, 1) && r.range(0, 1)); }", 0),
    ("void f(Random& r) { for (int i = r.range(0, 2); i < 3; i += r.range(1, 2)) g(i); }", 0),
    ("void f(Json& it) { g(it.value(), it.value()); h(std::next(a), std::next(b)); }", 0),
]


def self_test():
    bad = 0
    for src, want in CASES:
        got = check([("case", src)])
        if len(got) != want:
            bad += 1
            print(f"draw_order self-test: expected {want} finding(s), got {len(got)} in:\n{src}\n"
                  + "".join(f"  line {l}: {w}: {t}\n" for _, l, w, t in got))
    return bad == 0


def main():
    if not self_test():
        return 1
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parents[2] / "src"
    files = sorted(p for p in root.rglob("*") if p.suffix in (".cpp", ".h"))
    found = check([(str(p), p.read_text(encoding="utf-8")) for p in files])
    for name, line, why, text in found:
        print(f"{name}:{line}: {why} (draw into named locals first): {text}")
    if found:
        return 1
    print(f"draw order: {len(files)} files, no call or operator draws twice in unspecified order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
