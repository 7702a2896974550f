"""Command envelope parsing and answer writing (XML and JSON forms),
with a small dataset writer for the normal (and compact) layout.
"""
import base64
import datetime
import json
import re
import time
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field

KNOWN_OPTIONS = ("coIncludeFieldDef", "coForceVYKCompactFormat")
BOM = b"\xef\xbb\xbf"


class EnvelopeError(Exception):
    """A failure with code and text, answered as an error envelope."""

    def __init__(self, code, text):
        super().__init__("%s|%s" % (code, text))
        self.code = code
        self.text = text


@dataclass
class Command:
    name: str
    cmd_type: str                      # "XML" or "JSON"
    options: list = field(default_factory=list)
    params: list = field(default_factory=list)   # [(name, value)], value str or bool (JSON booleans)


# ---------------------------------------------------------------- values

def float_to_str(value):
    """"." decimal point, up to 15 significant digits, exponent below 1E-4 and from 1E15."""
    if value == 0:
        return "0"
    s = "%.15g" % value
    if "e" in s:
        mant, exp = s.split("e")
        s = "%sE%d" % (mant, int(exp))
    return s


def int_text_ok(text):
    return isinstance(text, str) and re.fullmatch(r"-?(0|[1-9][0-9]*)", text) is not None and text != "-0"


def float_text_ok(text):
    """True when text is exactly the canonical form the terminal writes for a float."""
    if not isinstance(text, str) or not re.fullmatch(r"-?[0-9]+(\.[0-9]+)?(E-?[0-9]+)?", text):
        return False
    try:
        return float_to_str(float(text)) == text
    except ValueError:
        return False


def date_text_ok(text):
    if not isinstance(text, str) or not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", text):
        return False
    try:
        datetime.date.fromisoformat(text)
        return True
    except ValueError:
        return False


def xml_datetime(ts=None):
    """XML Schema date-time with milliseconds and the local UTC offset."""
    ts = time.time() if ts is None else ts
    lt = time.localtime(ts)
    off = lt.tm_gmtoff or 0
    base = time.strftime("%Y-%m-%dT%H:%M:%S", lt) + ".%03d" % int((ts % 1) * 1000)
    if off == 0:
        return base + "Z"
    sign = "+" if off > 0 else "-"
    off = abs(off)
    return base + "%s%02d:%02d" % (sign, off // 3600, (off % 3600) // 60)


def base64_lines(data):
    """Base64 in lines of 76 characters separated by CR LF."""
    b = base64.b64encode(data).decode("ascii")
    return "\r\n".join(b[i:i + 76] for i in range(0, len(b), 76))


# ---------------------------------------------------------------- datasets

@dataclass
class Field:
    name: str
    type: str          # String, Integer, Float, Boolean, Date, DateTime, Blob, ...
    size: int = 0


@dataclass
class Dataset:
    fields: list
    rows: list         # list of dicts name -> python value (None = null)


def encode_value(ftype, value):
    """Text form of one value in the XML dataset encoding."""
    if isinstance(value, Raw):
        return str(value)
    if ftype in ("Float", "BCD", "FMTBcd", "Currency"):
        return float_to_str(float(value))
    if ftype in ("Integer", "Smallint", "Largeint", "Word", "AutoInc"):
        return str(int(value))
    if ftype == "Boolean":
        return "True" if value else "False"
    if ftype == "Date":
        return value if isinstance(value, str) else value.isoformat()
    if ftype in ("DateTime", "TimeStamp"):
        return value if isinstance(value, str) else xml_datetime(value)
    if ftype == "Blob":
        return base64_lines(value if isinstance(value, bytes) else str(value).encode("utf-8"))
    return str(value)


def _json_value(ftype, value):
    if ftype in ("Float", "BCD", "FMTBcd"):
        return float(value)
    if ftype in ("Integer", "Smallint", "Largeint", "Word", "AutoInc"):
        return int(value)
    if ftype == "Boolean":
        return bool(value)
    return encode_value(ftype, value)


# ---------------------------------------------------------------- XML writer

def xml_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("\r", "&#13;"))


class XmlWriter:
    """Tiny indented XML writer (two blanks per level)."""

    def __init__(self):
        self.lines = ['<?xml version="1.0" encoding="UTF-8"?>']
        self.stack = []

    def open(self, name, attrs=None):
        a = "".join(' %s="%s"' % (k, xml_escape(v)) for k, v in (attrs or {}).items())
        self.lines.append("  " * len(self.stack) + "<%s%s>" % (name, a))
        self.stack.append(name)

    def close(self):
        name = self.stack.pop()
        self.lines.append("  " * len(self.stack) + "</%s>" % name)

    def leaf(self, name, text, attrs=None):
        a = "".join(' %s="%s"' % (k, xml_escape(v)) for k, v in (attrs or {}).items())
        ind = "  " * len(self.stack)
        if text is None or text == "":
            self.lines.append("%s<%s%s/>" % (ind, name, a))
        else:
            self.lines.append("%s<%s%s>%s</%s>" % (ind, name, a, xml_escape(text), name))

    def text(self):
        return "\n".join(self.lines) + "\n"


def write_dataset_xml(w, ds, with_fielddefs=True, compact=False):
    if compact:
        w.open("dataset")
        w.open("FieldDefs", {"count": str(len(ds.fields))})
        for i, f in enumerate(ds.fields, 1):
            attrs = {"Nr": str(i), "Name": f.name, "type": f.type}
            if f.size:
                attrs["size"] = str(f.size)
            w.leaf("Field", None, attrs)
        w.close()
        w.open("data")
        for n, row in enumerate(ds.rows, 1):
            w.open("row", {"nr": str(n)})
            for i, f in enumerate(ds.fields, 1):
                v = row.get(f.name)
                if v is not None:
                    w.leaf("F%d" % i, encode_value(f.type, v))
            w.close()
        w.leaf("count", str(len(ds.rows)))
        w.close()
        w.close()
        return
    w.open("DataObject")
    if with_fielddefs:
        w.open("FieldDefs")
        for i, f in enumerate(ds.fields, 1):
            w.open("Field")
            w.leaf("Nr", str(i))
            w.leaf("Name", f.name)
            w.leaf("type", f.type)
            if f.size:
                w.leaf("size", str(f.size))
            w.close()
        w.close()
    w.open("data")
    for row in ds.rows:
        w.open("row")
        for f in ds.fields:
            v = row.get(f.name)
            if v is not None:
                w.leaf(f.name, encode_value(f.type, v))
        w.close()
    w.close()
    w.close()


def answer_ok_xml(cmd, content, dataset=None, with_fielddefs=True, compact=False, malformed=None):
    """Success answer: content is a list of (name, text) pairs."""
    w = XmlWriter()
    w.open("vykDaten")
    if cmd:
        w.leaf("Cmd", cmd)
    w.leaf("status", "OK")
    w.open("Result", {"status": "OK"})
    for name, text in content:
        w.leaf(name, text)
    if dataset is not None:
        if malformed:
            dataset = _malform(dataset, malformed)
        if malformed != "no_dataobject":
            write_dataset_xml(w, dataset, with_fielddefs or malformed == "bad_type", compact)
    w.close()
    w.close()
    return w.text()


class Raw(str):
    """A text written unchanged into a dataset (used for malformed answers)."""


def _malform(ds, variant):
    fields = list(ds.fields)
    rows = [dict(r) for r in ds.rows] or [{}]
    if variant == "bad_type":
        fields.append(Field("sim_bad", "NoSuchFieldType"))
        rows[0]["sim_bad"] = Raw("x")
        return Dataset(fields, rows)
    # bad_boolean: a Boolean value "yes", which a reader must refuse
    name = next((f.name for f in fields if f.type == "Boolean"), None)
    if name is None:
        name = "sim_bad"
        fields.append(Field(name, "Boolean"))
    rows[0][name] = Raw("yes")
    return Dataset(fields, rows)


def answer_error_xml(code, text):
    w = XmlWriter()
    w.open("vykDaten")
    w.leaf("status", "ERROR")
    w.open("Result", {"status": "ERROR"})
    w.leaf("errorCode", code)
    w.leaf("errorText", text)
    w.close()
    w.close()
    return w.text()


def answer_ok_json(cmd, content, dataset=None, with_fielddefs=True):
    result = {}
    for name, text in content:
        result[name] = text
    if dataset is not None:
        obj = {}
        if with_fielddefs:
            obj["FieldDefs"] = []
            for i, f in enumerate(dataset.fields, 1):
                d = {"Nr": i, "Name": f.name, "type": f.type}
                if f.size:
                    d["size"] = f.size
                obj["FieldDefs"].append(d)
        obj["data"] = [{f.name: _json_value(f.type, r[f.name]) for f in dataset.fields
                        if r.get(f.name) is not None} for r in dataset.rows]
        result["DataObject"] = obj
    env = {}
    if cmd:
        env["Cmd"] = cmd
    env["status"] = "OK"
    env["Result"] = result
    return json.dumps({"vykDaten": env}, indent=2, ensure_ascii=False) + "\n"


def answer_error_json(code, text):
    return json.dumps({"vykDaten": {"status": "ERROR", "Result": {"errorCode": code, "errorText": text}}},
                      indent=2, ensure_ascii=False) + "\n"


# ---------------------------------------------------------------- command parser

def parse_command(body):
    """Parse a command envelope (bytes) strictly; raises EnvelopeError."""
    if not body:
        raise EnvelopeError("C01", "No content")
    if body.startswith(BOM):
        raise EnvelopeError("???", "unknown command type (byte-order mark before the envelope)")
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError:
        raise EnvelopeError("C02", "Body is not UTF-8")
    if text[:6].upper() == "<?XML ":
        return _parse_xml(body)
    if text[:1] == "{":
        return _parse_json(text)
    raise EnvelopeError("???", "unknown command type")


def _parse_xml(body):
    if re.search(rb"<!\s*(DOCTYPE|ENTITY)", body, re.I):
        raise EnvelopeError("C02", "Invalid XML (DTDs and entities are not accepted)")
    try:
        root = ET.fromstring(body)
    except ET.ParseError as e:
        raise EnvelopeError("C02", "Invalid XML (%s)" % e)
    if root.tag != "vykDaten":
        raise EnvelopeError("C03", "No vykDaten Root-Tag in XML!")
    if root.attrib:
        raise EnvelopeError("C06", "vykDaten must not carry attributes")
    cmd_el = None
    options, params, seen = [], [], set()
    for child in root:
        if child.tag in seen:
            raise EnvelopeError("C06", "Element %s appears twice" % child.tag)
        seen.add(child.tag)
        if child.tag == "Cmd":
            cmd_el = child
        elif child.tag == "CmdOptions":
            for opt in child:
                if opt.tag != "CmdOption" or len(opt) or (opt.text or "") not in KNOWN_OPTIONS:
                    raise EnvelopeError("C06", "Unknown command option %r" % (opt.text or opt.tag))
                if opt.text in options:
                    raise EnvelopeError("C06", "Command option %s given twice" % opt.text)
                options.append(opt.text)
            if not options:
                raise EnvelopeError("C06", "CmdOptions present but empty")
            if options != [o for o in KNOWN_OPTIONS if o in options]:
                raise EnvelopeError("C06", "Command options not in enumeration order")
        elif child.tag == "Params":
            names = set()
            for p in child:
                if len(p) or p.attrib:
                    raise EnvelopeError("C06", "Parameter %s must hold plain text" % p.tag)
                if p.tag in names:
                    raise EnvelopeError("P02", "Parameter %s given twice" % p.tag)
                names.add(p.tag)
                params.append((p.tag, p.text or ""))
            if not params:
                raise EnvelopeError("C06", "Params present but empty")
        else:
            raise EnvelopeError("C06", "Unexpected element %s in vykDaten" % child.tag)
    if cmd_el is None:
        raise EnvelopeError("C04", "No CMD Node found")
    name = (cmd_el.text or "").strip()
    if not name:
        raise EnvelopeError("C05", "No CMD Value found")
    return Command(name, "XML", options, params)


def _parse_json(text):
    try:
        obj = json.loads(text)
    except ValueError:
        raise EnvelopeError("C02", "Invalid Json")
    if not isinstance(obj, dict):
        raise EnvelopeError("C02", "Invalid Json")
    env = obj.get("vykDaten")
    if not isinstance(env, dict) or len(obj) != 1:
        raise EnvelopeError("C03", "No vykDaten Object found")
    name = env.get("Cmd")
    if not isinstance(name, str) or not name:
        raise EnvelopeError("C04", "No CMD or Empty CMD Value found")
    opts = env.get("CmdOptions")
    if not isinstance(opts, list) or any(o not in KNOWN_OPTIONS for o in opts):
        raise EnvelopeError("C06", "CmdOptions must be an array of known option names")
    params = []
    if "Params" in env:
        p = env["Params"]
        if not isinstance(p, dict) or not p:
            raise EnvelopeError("C06", "Params must be a non-empty object")
        for k, v in p.items():
            if not isinstance(v, (str, bool)):
                raise EnvelopeError("C06", "Parameter %s must be a string or a Boolean" % k)
            params.append((k, v))
    extra = set(env) - {"Cmd", "CmdOptions", "Params"}
    if extra:
        raise EnvelopeError("C06", "Unexpected pair(s) %s in vykDaten" % ", ".join(sorted(extra)))
    return Command(name, "JSON", list(opts), params)
