"""Strict parser for the "Restriction" parameter of GetLagerbestandDetail.

Grammar (whitespace between tokens is free):
    expr    := term { "OR" term }
    term    := factor { "AND" factor }
    factor  := "(" expr ")" | FIELD "=" INTEGER
    FIELD   := one of ALLOWED_FIELDS (exact, lower case)
    INTEGER := ["-"] digits
The result is an SQL fragment built only from whitelisted column names and
"?" placeholders, plus the list of parameter values; the text itself never
reaches SQL.
"""
import re

# field name in the restriction -> column of the stock view in the store
ALLOWED_FIELDS = {
    "lp_lo_idnr": "lp_lo_idnr",
    "lbe_lp_idnr": "lbe_lp_idnr",
    "lbs_lzr_idnr": "lbs_lzr_idnr",
    "lbsidnr": "lbsidnr",
}
MAX_LENGTH = 2000
MAX_DEPTH = 16

_TOKEN = re.compile(r"\s*(?:(\()|(\))|(=)|(-?[0-9]+)|([A-Za-z_][A-Za-z0-9_]*))")


class RestrictionError(ValueError):
    pass


def _tokenize(text):
    pos, out = 0, []
    while pos < len(text):
        if text[pos:].strip() == "":
            break
        m = _TOKEN.match(text, pos)
        if not m:
            raise RestrictionError("unexpected character %r at position %d" % (text[pos:].lstrip()[:1], pos + 1))
        lpar, rpar, eq, num, word = m.groups()
        if lpar:
            out.append(("(", lpar))
        elif rpar:
            out.append((")", rpar))
        elif eq:
            out.append(("=", eq))
        elif num is not None:
            if len(num.lstrip("-")) > 18:
                raise RestrictionError("integer literal too long")
            out.append(("INT", int(num)))
        elif word in ("AND", "OR"):
            out.append((word, word))
        elif word in ALLOWED_FIELDS:
            out.append(("FIELD", word))
        else:
            raise RestrictionError("unknown word %r" % word)
        pos = m.end()
    return out


class _Parser:
    def __init__(self, tokens):
        self.t = tokens
        self.i = 0
        self.params = []

    def peek(self):
        return self.t[self.i][0] if self.i < len(self.t) else None

    def take(self, kind):
        if self.peek() != kind:
            got = self.t[self.i][1] if self.i < len(self.t) else "end of text"
            raise RestrictionError("expected %s, found %r" % (kind, got))
        tok = self.t[self.i]
        self.i += 1
        return tok[1]

    def expr(self, depth):
        parts = [self.term(depth)]
        while self.peek() == "OR":
            self.i += 1
            parts.append(self.term(depth))
        return parts[0] if len(parts) == 1 else "(" + " OR ".join(parts) + ")"

    def term(self, depth):
        parts = [self.factor(depth)]
        while self.peek() == "AND":
            self.i += 1
            parts.append(self.factor(depth))
        return parts[0] if len(parts) == 1 else "(" + " AND ".join(parts) + ")"

    def factor(self, depth):
        if self.peek() == "(":
            if depth >= MAX_DEPTH:
                raise RestrictionError("brackets nested too deeply")
            self.i += 1
            inner = self.expr(depth + 1)
            self.take(")")
            return "(" + inner + ")"
        name = self.take("FIELD")
        self.take("=")
        self.params.append(self.take("INT"))
        return "%s = ?" % ALLOWED_FIELDS[name]


def parse_restriction(text):
    """Return (sql_fragment, params); raise RestrictionError for anything outside the grammar."""
    if not isinstance(text, str) or not text.strip():
        raise RestrictionError("empty restriction")
    if len(text) > MAX_LENGTH:
        raise RestrictionError("restriction longer than %d characters" % MAX_LENGTH)
    p = _Parser(_tokenize(text))
    sql = p.expr(0)
    if p.i != len(p.t):
        raise RestrictionError("unexpected %r after the end of the expression" % (p.t[p.i][1],))
    return sql, p.params
