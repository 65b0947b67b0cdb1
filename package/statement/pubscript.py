"""Writer for the player's publication script format.

A script is Windows-1252 text with CR LF line ends. Each line is Key=Value
or one of the bare markers MenuBegin, MenuEnd, MasterPage. A value that
holds several lines keeps them on one physical line joined by the byte 0xB6,
so 0xB6 is the only byte above 0x7F a script may hold.

Objects are written with their keys in the fixed order of their kind; keys
marked optional are written only when the object sets them.
"""

LINE_JOIN = "\u00b6"  # 0xB6 in Windows-1252
MARKERS = ("MenuBegin", "MenuEnd", "MasterPage")

PUSH_BUTTON = 3
PICTURE = 4
LINE = 7
TEXT = 8
TEXT_ENTRY = 9
LIST = 11

# Key order of each object kind; a trailing "?" marks a key written only when set.
OBJECT_KEYS = {
    PUSH_BUTTON: ["Name", "X", "Y", "W", "H", "Anchor", "Text", "Hint?", "Align", "ImageStyle",
                  "XPTheme", "ObjAction", "LineColor", "LineWidth", "LineStyle", "FillColor",
                  "FillPattern", "FillMode?", "Font", "FontSize", "FontStyle", "FontCharset",
                  "TextColor", "TabOrder"],
    PICTURE: ["Name", "X", "Y", "W", "H", "Anchor", "Hint?", "FileName", "PictStyle", "Centered",
              "Resample?", "ObjAction?", "LineColor", "LineWidth", "LineStyle", "FillColor",
              "FillPattern", "FillMode?", "TabOrder"],
    LINE: ["Name", "X1", "Y1", "X2", "Y2", "EndCaps", "LineColor", "LineWidth", "LineStyle",
           "FillColor", "FillPattern", "FillMode", "TabOrder"],
    TEXT: ["Name", "X", "Y", "W", "H", "Anchor", "Font", "FontSize", "FontStyle", "FontCharset",
           "TextColor", "Text", "HMargin", "VMargin", "LineColor", "LineWidth", "LineStyle",
           "FillColor", "FillPattern", "FillMode?", "Visible?", "TabOrder"],
    TEXT_ENTRY: ["Name", "X", "Y", "W", "H", "Anchor", "VarName", "Align", "EditMask?", "EditLen",
                 "LineColor", "LineWidth", "LineStyle", "FillColor", "FillPattern", "Font",
                 "FontSize", "FontStyle", "FontCharset", "TextColor", "TabOrder"],
    LIST: ["Name", "X", "Y", "W", "H", "Anchor", "Text", "VarName", "VarType", "Sorted", "XPTheme",
           "LineColor", "LineWidth", "LineStyle", "FillColor", "FillPattern", "Font", "FontSize",
           "FontStyle", "FontCharset", "TextColor", "TabOrder"],
}


class ScriptError(ValueError):
    """A value that the script format cannot hold."""


def check_line_text(text, what):
    """Raises ScriptError unless text can stand inside one line of a value.

    Only printable ASCII is allowed: 0xB6 must stay the one byte above 0x7F,
    and other text is written in RTF escapes where it is needed.
    """
    for ch in text:
        if ch in "\r\n":
            raise ScriptError(f"{what} contains a line break: {text!r}")
        if not " " <= ch <= "~":
            raise ScriptError(f"{what} contains {ch!r}, which is not printable ASCII: {text!r}")


def value_text(value, what):
    """Turns an int, a text or a list of lines into the text of one value."""
    if isinstance(value, bool):
        raise ScriptError(f"{what}: write Yes/No, not a Python bool")
    if isinstance(value, int):
        return str(value)
    if isinstance(value, str):
        check_line_text(value, what)
        return value
    lines = list(value)
    for line in lines:
        check_line_text(line, what)
    return LINE_JOIN.join(lines)


class Script:
    """Collects the lines of a script and encodes them."""

    def __init__(self):
        self.lines = []

    def key(self, key, value):
        """Appends Key=Value; value is an int, a text or a list of lines."""
        if not key or "=" in key or key in MARKERS:
            raise ScriptError(f"bad key {key!r}")
        self.lines.append(f"{key}={value_text(value, key)}")

    def marker(self, name):
        """Appends one of the bare markers."""
        if name not in MARKERS:
            raise ScriptError(f"unknown marker {name!r}")
        self.lines.append(name)

    def obj(self, kind, keys):
        """Appends an ObjectType line and the object's keys in its kind's order."""
        order = OBJECT_KEYS[kind]
        names = [k.rstrip("?") for k in order]
        unknown = set(keys) - set(names)
        if unknown:
            raise ScriptError(f"object {keys.get('Name')!r}: keys {sorted(unknown)} "
                              f"do not belong to kind {kind}")
        self.key("ObjectType", kind)
        for k in order:
            name = k.rstrip("?")
            if name in keys:
                self.key(name, keys[name])
            elif not k.endswith("?"):
                raise ScriptError(f"object {keys.get('Name')!r} lacks key {name}")

    def encode(self):
        """The whole script as Windows-1252 bytes with CR LF line ends."""
        return "".join(line + "\r\n" for line in self.lines).encode("cp1252")
