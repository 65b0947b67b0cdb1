"""The statement application's publication script: header, menus and pages.

Everything the script holds is written here as tables; the helpers below turn
each row into an object with the keys of its kind, and the sixty transaction
entries of each transaction page are expanded from one row of column facts.
build_script() needs the two build settings: the authoring folder that names
the package items, and the database password of the startup action.
"""

import pubscript
from pubscript import LINE, LIST, PICTURE, PUSH_BUTTON, TEXT, TEXT_ENTRY, Script, ScriptError

DB = "PWKDB"
DETAILS = "StatementDetails"
TRANSACTIONS = "StatementTransactions"

# Windows colour values (red in the low byte; 0x02 in the high byte marks a
# palette-relative colour, whose low three bytes are the colour).
BLACK = 0
WHITE = 16777215
YELLOW = 65535
SILVER = 12632256
BUTTON_FILL = 45857723
BUTTON_TEXT = 33751811

FONT = "Arial"
CHARSET = 1
FOOTER_NOTICE = "Penwick (DEMO) \u00a9 Tollbury. All rights reserved."
SUPPORT_URL = "https://www.tollbury.example/contact.php"
PRODUCT_URL = "https://www.penwick.example/"

WELCOME = "Welcome Screen"
CUSTOMER = "Customer Details"
BANK = "Bank Details"
STATEMENT = "Bank Statement Details"
CONTINUED = "Bank Statement Continued"
PRINT = "Print / Preview Bank Statement"

STATES = [
    "Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut",
    "Delaware", "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa", "Kansas",
    "Kentucky", "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota",
    "Mississippi", "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey",
    "New Mexico", "New York", "North Carolina", "North Dakota", "Ohio", "Oklahoma", "Oregon",
    "Pennsylvania", "Rhode Island", "South Carolina", "South Dakota", "Tennessee", "Texas", "Utah",
    "Vermont", "Virginia", "Washington", "West Virginia", "Wisconsin", "Wyoming",
    "District of Columbia", "Puerto Rico", "Guam", "American Samoa", "U.S. Virgin Islands",
    "Northern Mariana Islands",
]

ACCOUNT_TYPES = ["Checking", "Savings", "Money Market"]

DATE_MASK = ("!90/90/00", 8)
PHONE_MASK = ("(999) 000-0000", 14)
DAY_MASK = ("##/##", 5)
FREE_TEXT = (None, 255)

# Customer Details: label, label x, y, w; field, x, y, w, h; column, limits, tab.
CUSTOMER_FIELDS = [
    ("Client Name:", 104, 200, 88, "ClientName", 104, 220, 200, 24, "ClientName", FREE_TEXT, 0),
    ("Overdraft Account Number:", 320, 200, 168, "OverDrftAcctNmbr", 320, 220, 168, 24,
     "OverDrftAcctNmbr", FREE_TEXT, 1),
    ("Address:", 104, 248, 64, "ClientAddress", 104, 268, 240, 24, "ClientAddress", FREE_TEXT, 2),
    ("OD Account Type:", 360, 248, 112, "CmboOvrDrftAcctType", 360, 268, 128, 25,
     "OverDrftAcctType", ACCOUNT_TYPES, 3),
    ("City/State/Zip:", 104, 296, 96, "ClientCtyStateZip", 104, 317, 240, 24,
     "ClientCtyStateZip", FREE_TEXT, 4),
    ("Statement Begin Date:", 360, 297, 136, "StatemntBeginDate", 360, 317, 128, 24,
     "StatemntBeginDate", DATE_MASK, 5),
    ("Main Account Number:", 104, 345, 144, "ClientAccountNumber", 104, 365, 240, 24,
     "ClientAccountNumber", FREE_TEXT, 6),
    ("Statement End Date:", 360, 345, 128, "StatemntEndDate", 360, 365, 128, 24,
     "StatemntEndDate", DATE_MASK, 7),
    ("Client State of Residence:", 104, 393, 160, "CmboStateofResidence", 104, 413, 200, 25,
     "StateofResidence", STATES, 8),
    ("Beginning Bal. :", 577, 200, 104, "BeginningBalanceonDay1", 577, 220, 122, 24,
     "BeginningBalanceonDay1", FREE_TEXT, 9),
    ("Ending Bal. :", 713, 200, 88, "EndingBalanceonDay31", 713, 220, 122, 24,
     "EndingBalanceonDay31", FREE_TEXT, 10),
    ("Monthly Deposits:", 577, 248, 112, "MonthlyDepositsCredits", 577, 268, 122, 24,
     "MonthlyDepositsCredits", FREE_TEXT, 11),
    ("Monthly Withdrawls:", 713, 248, 128, "MonthlyWithdrwlsDbts", 713, 268, 122, 24,
     "MonthlyWithdrwlsDbts", FREE_TEXT, 12),
    ("Avg. Monthly Ledger Bal. :", 577, 296, 160, "AverageMnthlyLedgerBal", 577, 317, 258, 24,
     "AverageMnthlyLedgerBal", FREE_TEXT, 13),
]

BANK_FIELDS = [
    ("Bank Name:", 104, 200, 80, "BankName", 104, 220, 344, 24, "BankName", FREE_TEXT, 0),
    ("Bank Account Name:", 104, 248, 128, "BankAcctName", 104, 268, 344, 24, "BankAccountName",
     FREE_TEXT, 1),
    ("Bank Address:", 104, 296, 96, "BankAddress", 104, 316, 344, 24, "BankAddress", FREE_TEXT, 2),
    ("City/State/Zip:", 104, 344, 96, "CityStateZip", 104, 364, 344, 24, "BankCtyStateZip",
     FREE_TEXT, 3),
    ("Wire Routing Number:", 104, 392, 136, "WireRtngNmbr", 104, 412, 144, 24,
     "BankWireRoutingNumber", FREE_TEXT, 4),
    ("Direct Deposit Routing Number:", 270, 392, 192, "DrctDpstNmbr", 268, 412, 180, 24,
     "BankDrctDpstRoutingNumber", FREE_TEXT, 5),
    ("Website URL:", 104, 440, 88, "WebsiteUrl", 104, 460, 344, 24, "BankWebsiteURL", FREE_TEXT, 6),
    ("Phone (English):", 554, 163, 104, "PhoneNmberEnglish", 554, 183, 103, 24, "BankPhoneEnglish",
     PHONE_MASK, 7),
    ("Phone (Spanish):", 672, 163, 112, "PhoneNumberSpanish", 672, 183, 103, 24,
     "BankPhoneSpanish", PHONE_MASK, 8),
]

LOGO_HELP = ("In order to add your own banks logo to the bank statement, click the change button "
             "and browse for the file on your PC. The program will load .png, .jpg, and .gif image "
             "file types. The current temporary logo is 128 x 128 pixels in size.")

DISCLAIMER = (" This program is intended for entertainment purposes only. This software program "
              "should not be used in fraudently activities in order to defraud financial "
              "institutions. Tollbury is not responsible for any illegal activities performed with "
              "this software.")

# One transaction line: column prefix, entry x, w, label, label w, limits.
# The description label stands at 256 on the first transaction page, 248 on the second.
TRANSACTION_COLUMNS = [
    ("Transdate", 104, 48, "Date:", 40, DAY_MASK),
    ("CheckNumber", 152, 96, "Check Number:", 96, FREE_TEXT),
    ("Description", 248, 448, "Description:", 80, FREE_TEXT),
    ("Deposits", 696, 85, "Deposits:", 64, FREE_TEXT),
    ("Withdraws", 781, 85, "Withdrawals:", 85, FREE_TEXT),
    ("EndBalnce", 866, 104, "End Daily Balance:", 120, FREE_TEXT),
]

RECORD_BUTTONS = [("First", "vrnFirst"), ("Prev", "vrnPrev"), ("Next", "vrnNext"),
                  ("Last", "vrnLast"), ("Add", "vrnAddRecord"), ("Delete", None)]

DELETE_SCRIPT = [
    'MessageBox "Delete Record Request" "Do you really want to delete this entire record?" '
    '"OK|Cancel" "[DelResult]"',
    'If "[DelResult]" "=" "1"',
    f'  vrnDeleteRecord "{DB}" "{DETAILS}"',
    "EndIf",
]

LOGO_SCRIPT = [
    'FileOpenBox "Select a Picture" '
    '"Graphics Files|*.bmp;*.gif;*.jpg;*.tif;*.png;*.pcx;*.ico" "" "[FName]" ""',
    'If "[FName]" "<>" ""',
    f'  SetVar "[{DB}.{DETAILS}.BankLogo]" "[FName]"',
    "EndIf",
]

DIALOG_TEXTS = [
    ("L_OK", "OK"),
    ("L_CANCEL", "Cancel"),
    ("L_YES", "Yes"),
    ("L_NO", "No"),
    ("L_CLOSE", "Close"),
    ("L_ERRORTITLE", "Error"),
    ("L_FINDTITLE", "Find"),
    ("L_FINDPROMPT", "Find &What"),
    ("L_FINDFIRST", "&Find First"),
    ("L_FINDNEXT", "Find &Next"),
    ("L_FINDERROR", "Search text not found."),
    ("L_PWORDTITLE", "Password required"),
    ("L_PWORDMSG", "Before continuing, you must first|enter the correct password."),
    ("L_PWORDPROMPT", "&Password:"),
    ("L_PWORDERROR", "That's not the right password!"),
    ("L_MEDIAERROR", "In order to play this type of file you must install|the appropriate "
                     "multimedia hardware and/or|software."),
    ("L_INTERNETERROR", "Unable to locate Internet Browser software."),
    ("L_ABORTFUNCTION", "Do you want to cancel this function?"),
    ("L_EXTRACTERROR", "This file could not be extracted and cannot be played."),
    ("L_INSTDIRPROMPT", "Please enter the drive and directory where you would like this program "
                        "to be installed. To accept the default drive and directory, simply press "
                        "Enter."),
    ("L_INSTFOLDERPROMPT", "Do you wish to create a program folder?"),
    ("L_INSTRUNPROMPT", "Do you want to run"),
    ("L_INSTDISKPROMPT", "Please insert disk #"),
    ("L_INSTDISKERROR", "That's not the correct disk, try again."),
    ("L_INSTGENERROR", "The installation has terminated."),
    ("L_INSTEXITPROMPT", "Do you really want to cancel the installation?"),
    ("L_INSTWINTITLE", "Setup"),
    ("L_INSTPROGTITLE", "Extracting Files..."),
    ("L_SENDEMAIL", "Sending Mail..."),
    ("L_MAILSERVER", "Please enter the name of your outgoing email server:"),
    ("L_COPY", "Copy to Clipboard"),
    ("L_SELECTALL", "Select All"),
    ("L_DONWLOADFILE", "Downloading: %s"),
    ("L_PLEASEWAIT", "Please wait..."),
]


class Project:
    """The authoring folder: package items are named by paths inside it."""

    def __init__(self, folder):
        if not folder:
            raise ScriptError("the project folder is empty")
        windows = "\\" in folder and "/" not in folder
        self.sep = "\\" if windows else "/"
        absolute = (folder.startswith("/") if not windows else
                    (len(folder) >= 3 and folder[1] == ":" and folder[2] == "\\")
                    or folder.startswith("\\\\"))
        if not absolute:
            raise ScriptError(f"the project folder must be an absolute path: {folder!r}")
        # Quotes would end a script parameter early and brackets would be read
        # as a variable, so the item names could no longer be found.
        for bad in '"[]':
            if bad in folder:
                raise ScriptError(f"the project folder may not contain {bad}: {folder!r}")
        pubscript.check_line_text(folder, "the project folder")
        folder = folder.rstrip(self.sep)
        if not folder or folder.endswith(":"):
            raise ScriptError("the project folder may not be a file-system root")
        self.folder = folder

    def item(self, relative):
        """The item name of a file given relative to the folder with "/"."""
        return self.folder + self.sep + relative.replace("/", self.sep)

    def image(self, name):
        return self.item("images/" + name)


def check_password(password, what="the database password"):
    """Raises ScriptError when the password cannot stand in a script parameter.

    The messages never show the password itself (a connection text may hold one).
    """
    for bad in '"[]':
        if bad in password:
            raise ScriptError(f"{what} may not contain {bad}")
    try:
        pubscript.check_line_text(password, what)
    except ScriptError:
        raise ScriptError(f"{what} may hold only printable ASCII characters") from None


# --- rich text -----------------------------------------------------------


def rtf_escape(text):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) > 0x7E:
            out.append("\\'%02x" % ch.encode("cp1252")[0])
        else:
            out.append(ch)
    return "".join(out)


def rtf(runs, size, color, centred):
    """An RTF document, one list item per line, for runs of (text, bold)."""
    red, green, blue = color & 255, (color >> 8) & 255, (color >> 16) & 255
    body = ""
    for text, bold in runs:
        body += ("\\b " if bold else "\\b0 ") + rtf_escape(text)
    return [
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 %s;}}" % FONT,
        "{\\colortbl ;\\red%d\\green%d\\blue%d;}" % (red, green, blue),
        "\\viewkind4\\uc1\\pard%s\\cf1\\f0\\fs%d%s\\b0\\par" % ("\\qc" if centred else "",
                                                             size * 2, body),
        "}",
    ]


# --- objects ---------------------------------------------------------------
# Each helper returns (kind, keys); TabOrder None is numbered later.


def text(name, x, y, w, h, runs, size, color, centred=False, fill=None, visible=True, tab=None,
         bold=True):
    if isinstance(runs, str):
        runs = [(runs, bold)]
    keys = dict(Name=name, X=x, Y=y, W=w, H=h, Anchor=0, Font=FONT, FontSize=size,
                FontStyle=1 if bold else 0, FontCharset=CHARSET, TextColor=color,
                Text=rtf(runs, size, color, centred), HMargin=2, VMargin=2, LineColor=BLACK,
                LineWidth=0, LineStyle=0, FillColor=BLACK if fill is None else fill,
                FillPattern=0, TabOrder=tab)
    if not visible:
        keys["Visible"] = "No"
    else:
        keys["FillMode"] = 1 if fill is None else 0
    return TEXT, keys


def label(name, x, y, w, caption, h=16):
    return text(name, x, y, w, h, caption, 9, WHITE)


def hidden_id(table, label_at, text_at):
    objects = []
    if label_at:
        objects.append(text("LabelID", *label_at, 24, 16, "ID:", 9, WHITE, visible=False))
    objects.append(text("TextID", *text_at, 50, 24, f"[{DB}.{table}.ID]", 9, BLACK, fill=WHITE,
                        visible=False, bold=False))
    return objects


def picture(name, x, y, w, h, filename, pict_style=0, resample=False, hint=None, action=None,
            framed=False, tab=None):
    keys = dict(Name=name, X=x, Y=y, W=w, H=h, Anchor=0, FileName=filename, PictStyle=pict_style,
                Centered="Yes", LineColor=BLACK, LineWidth=1 if framed else 0, LineStyle=0,
                FillColor=WHITE, FillPattern=0, TabOrder=tab)
    if hint:
        keys["Hint"] = hint
    if resample:
        keys["Resample"] = "Yes"
    if action:
        keys["ObjAction"] = action
    if not framed:
        keys["FillMode"] = 1
    return PICTURE, keys


def button(name, x, y, w, h, caption, action, hint=None, tab=None, size=9, color=BUTTON_TEXT,
           fill=BUTTON_FILL):
    keys = dict(Name=name, X=x, Y=y, W=w, H=h, Anchor=0, Text=caption, Align=2, ImageStyle=0,
                XPTheme="Yes", ObjAction=action, LineColor=BLACK, LineWidth=1, LineStyle=0,
                FillColor=fill, FillPattern=0, Font=FONT, FontSize=size, FontStyle=1,
                FontCharset=CHARSET, TextColor=color, TabOrder=tab)
    if hint:
        keys["Hint"] = hint
    return PUSH_BUTTON, keys


def entry(name, x, y, w, h, column, limits, tab, table=DETAILS):
    mask, length = limits
    keys = dict(Name=name, X=x, Y=y, W=w, H=h, Anchor=0, VarName=f"[{DB}.{table}.{column}]",
                Align=1, EditLen=length, LineColor=BLACK, LineWidth=1, LineStyle=0,
                FillColor=WHITE, FillPattern=0, Font=FONT, FontSize=9, FontStyle=0,
                FontCharset=CHARSET, TextColor=BLACK, TabOrder=tab)
    if mask:
        keys["EditMask"] = mask
    return TEXT_ENTRY, keys


def drop_down(name, x, y, w, h, entries, column, tab):
    return LIST, dict(Name=name, X=x, Y=y, W=w, H=h, Anchor=0, Text=list(entries),
                      VarName=f"[{DB}.{DETAILS}.{column}]", VarType=0, Sorted="Yes",
                      XPTheme="Yes", LineColor=BLACK, LineWidth=1, LineStyle=0, FillColor=WHITE,
                      FillPattern=0, Font=FONT, FontSize=9, FontStyle=0, FontCharset=CHARSET,
                      TextColor=BLACK, TabOrder=tab)


def rule(x2, y2):
    return LINE, dict(Name="LineTitle", X1=104, Y1=151, X2=x2, Y2=y2, EndCaps=0, LineColor=WHITE,
                      LineWidth=4, LineStyle=2, FillColor=BLACK, FillPattern=0, FillMode=1,
                      TabOrder=None)


def goto(page):
    return f'GotoPage "{page}"'


def footer(name):
    return text(name, 4, 520, 992, 26, FOOTER_NOTICE, 11, BLACK, centred=True, fill=SILVER)


def furniture(project, step, title, title_w, rule_end, previous, next_page=None, previous_x=674):
    objects = [
        picture("PictureLogo", 123, 3, 750, 80, project.image("LOGO.png"), resample=True),
        footer("TextFooter"),
        picture("PictureStep", 16, 94, 80, 80, project.image(step)),
        text("TextTitle", 104, 101, title_w, 48, title, 24, YELLOW),
        rule(*rule_end),
        button("PBPrevScreen", previous_x, 108, 152, 32, "Previous Screen", goto(previous),
               hint="View Previous Screen"),
    ]
    if next_page:
        objects.append(button("PBNextScreen", 836, 108, 128, 32, "Next Screen", goto(next_page),
                              hint="View Next Screen"))
    return objects


def record_buttons(y, xs, tabs):
    objects = []
    for (caption, action), x, tab in zip(RECORD_BUTTONS, xs, tabs):
        script = DELETE_SCRIPT if action is None else f'{action} "{DB}" "{DETAILS}"'
        objects.append(button("PB" + caption, x, y, 60, 32, caption, script, tab=tab))
    return objects


def field_rows(rows):
    objects = []
    for caption, lx, ly, lw, name, x, y, w, h, column, limits, tab in rows:
        objects.append(label("Label" + name, lx, ly, lw, caption))
        if isinstance(limits, list):
            objects.append(drop_down(name, x, y, w, h, limits, column, tab))
        else:
            objects.append(entry(name, x, y, w, h, column, limits, tab))
    return objects


def number_tabs(page, objects):
    """Gives objects without a tab order the free numbers, in script order.

    The tab orders of a page are 0 .. count-1, each used once.
    """
    taken = [k["TabOrder"] for _, k in objects if k["TabOrder"] is not None]
    if len(set(taken)) != len(taken) or any(t < 0 or t >= len(objects) for t in taken):
        raise ScriptError(f"page {page!r}: tab orders {sorted(taken)} clash or exceed the page")
    free = iter(sorted(set(range(len(objects))) - set(taken)))
    for _, keys in objects:
        if keys["TabOrder"] is None:
            keys["TabOrder"] = next(free)
    return objects


# --- pages -----------------------------------------------------------------


def welcome_page(project):
    return [
        picture("Picture1", 122, 198, 750, 80, project.image("LOGO.png")),
        footer("Text1"),
        text("TextWelcomeDate", 0, 21, 1000, 48, "[DateLong]", 24, WHITE, centred=True),
        text("TextSoftwareVersion", 155, 267, 688, 40, "Software Version: [PubVersion]", 14,
             YELLOW, centred=True),
        picture("StartButton", 386, 413, 250, 70, project.image("startbutton.png"),
                hint="Create a Bank Statement", action=goto(CUSTOMER)),
        text("Disclaimer", 154, 330, 710, 79, [("Product Disclaimer:", True), (DISCLAIMER, False)],
             11, WHITE, bold=False),
        text("Text5", 0, 117, 1000, 72, "Welcome", 36, WHITE, centred=True),
    ]


def customer_page(project):
    return (furniture(project, "1.png", CUSTOMER, 280, (488, 151), WELCOME, BANK)
            + [text("TextCustomerHeading", 104, 167, 152, 24, "Customer Details:", 12, WHITE,
                    fill=BLACK),
               text("TextActivityHeading", 577, 167, 152, 24, "Activity Summary:", 12, WHITE,
                    fill=BLACK)]
            + hidden_id(DETAILS, (752, 94), (927, 88))
            + field_rows(CUSTOMER_FIELDS)
            + record_buttons(457, [586, 649, 713, 776, 840, 904], [14, 15, 16, 17, 18, 43]))


def bank_page(project):
    return (furniture(project, "2.png", BANK, 208, (488, 151), CUSTOMER, STATEMENT)
            + [text("TextBankHeading", 104, 167, 112, 24, "Bank Details:", 12, WHITE, fill=BLACK)]
            + hidden_id(DETAILS, (752, 94), (927, 88))
            + field_rows(BANK_FIELDS)
            + [label("LabelBankLogo", 554, 211, 80, "Bank Logo:"),
               picture("BankLogo", 553, 233, 300, 125, f"[{DB}.{DETAILS}.BankLogo]", pict_style=2,
                       framed=True, tab=34),
               button("PBLogoChange", 857, 233, 74, 24, "Change...", LOGO_SCRIPT, tab=9),
               text("TextLogoHelp", 552, 368, 376, 80, LOGO_HELP, 10, WHITE, fill=BUTTON_FILL)]
            + record_buttons(470, [555, 618, 682, 745, 809, 873], [10, 11, 12, 13, 14, 35]))


def transaction_page(project, first_line, row_y, description_label_x, step, title, title_w,
                     rule_end, previous, next_page, with_id):
    objects = furniture(project, step, title, title_w, rule_end, previous, next_page)
    for prefix, x, _, caption, w, _ in TRANSACTION_COLUMNS:
        lx = description_label_x if prefix == "Description" else x
        objects.append(label("Label" + prefix, lx, 171, w, caption))
    if with_id:
        objects += hidden_id(TRANSACTIONS, None, (944, 8))
    tab = 0
    for n in range(first_line, first_line + 10):
        y = row_y + 24 * (n - first_line)
        for prefix, x, w, _, _, limits in TRANSACTION_COLUMNS:
            objects.append(entry(f"{prefix}{n}", x, y, w, 24, f"{prefix}{n}", limits, tab,
                                 table=TRANSACTIONS))
            tab += 1
    objects += record_buttons(453, [592, 655, 719, 782, 846, 910], range(tab, tab + 6))
    tab += 6
    for name in ("PBPrevScreen", "PBNextScreen"):
        for _, keys in objects:
            if keys["Name"] == name:
                keys["TabOrder"] = tab
                tab += 1
    return objects


def print_page(project):
    def report(caption, x, w, file, tab):
        action = (f'vrnPreviewReport "{DB}" "{project.item(file)}" '
                  '"DisplayMode=100%;InitialPage=1"')
        return button("PB" + file.split(".")[0], x, 440, w, 40, caption, action, size=11,
                      color=BLACK, fill=SILVER, tab=tab)

    objects = (furniture(project, "orangecheckmark.png", "Print / Preview Bank  Statement ", 504,
                         (608, 152), CONTINUED, previous_x=783)
               + [picture("PicturePrinter", 376, 132, 300, 300, project.image("printer2.png")),
                  report("Print Bank Statement Cover Page", 79, 288, "PenwickDEMO.dbr", 0),
                  report("Print Bank Activity Page", 399, 240, "StatementDetailsDEMO.dbr", 1),
                  report("Print Cntnd. Bank Activity Page ", 671, 264,
                         "StatementDetailsCntndDEMO.dbr", 2)])
    # The three print buttons come first in the tab order, then the way back.
    for _, keys in objects:
        if keys["Name"] == "PBPrevScreen":
            keys["TabOrder"] = 3
    return objects


def pages(project):
    """The six pages in script order: (name, extra page keys, objects)."""
    return [
        (WELCOME, [("PgEnterAction", ['HideMenuItem "MenuHeadingScreenNavgtn"',
                                      'HideMenuItem "MenuHelp"']),
                   ("PgExitAction", ['ShowMenuItem "MenuHeadingScreenNavgtn"',
                                     'ShowMenuItem "MenuHelp"'])],
         welcome_page(project)),
        (CUSTOMER, [], customer_page(project)),
        (BANK, [], bank_page(project)),
        (STATEMENT, [], transaction_page(project, 1, 192, 256, "3.png", "Bank  Statement Details",
                                         384, (488, 151), BANK, CONTINUED, True)),
        (CONTINUED, [], transaction_page(project, 11, 191, 248, "4.png",
                                         "Bank Statement Details Continued ", 544, (648, 152),
                                         STATEMENT, PRINT, False)),
        (PRINT, [], print_page(project)),
    ]


# --- menus -----------------------------------------------------------------

MENUS = [
    ("MenuFile", "File", [
        ("MenuItemExit", "Exit",
         'Exit "Exit Message" "Exit request received. Do you really want to exit?"'),
    ]),
    ("MenuHeadingScreenNavgtn", "Screen Navigation", [
        ("MenuItemWelcomeScreen", "Back to Welcome Screen", goto(WELCOME)),
        ("MenuItemCstmrDetails", "Customer Details", goto(CUSTOMER)),
        ("MenuItemBankDetails", "Bank Details", goto(BANK)),
        ("MenuItemBankStatementDetails", "Bank Statement Details", goto(STATEMENT)),
        ("MenuBnkStmntCntnd", "Bank Statement Details Continued", goto(CONTINUED)),
        ("MenuItemPrintPreviewScreen", "Print / Preview Bank Statement", goto(PRINT)),
    ]),
    ("MenuHelp", "Help", [
        ("MenuSpprtReqst", "Support Request", f'InternetLink "{SUPPORT_URL}"'),
        ("MenuTBYWebsite", "Penwick Website ", f'InternetLink "{PRODUCT_URL}"'),
    ]),
]


def write_menus(script):
    script.marker("MenuBegin")
    for name, caption, items in MENUS:
        script.key("MenuName", name)
        script.key("MenuText", caption)
        script.marker("MenuBegin")
        for item_name, item_caption, action in items:
            script.key("MenuName", item_name)
            script.key("MenuText", item_caption)
            script.key("MenuState", 3)
            script.key("MenuKey", 0)
            script.key("MenuAction", action)
        script.marker("MenuEnd")
    script.marker("MenuEnd")


def open_database_line(password, connection):
    """The startup's opening action: the database file beside the launcher, or
    the data source a connection text names (a server the tables were moved to)."""
    if connection is not None:
        return f'vrnOpenDatabase "{DB}" "{connection}"'
    return f'vrnOpenAccessDatabase "{DB}" "[PubDir]PenwickDB.mdb" "{password}"'


def write_header(script, project, password, connection=None):
    startup = [
        ".Load programs database",
        open_database_line(password, connection),
        "",
        ".Load Customer and Bank Transactions Tables",
        f'vrnOpenTable "{DB}" "{DETAILS}" ""',
        f'vrnOpenTable "{DB}" "{TRANSACTIONS}" ""',
    ]
    header = [
        ("Title", "Penwick (DEMO)"), ("Author", "Tollbury"), ("Language", "US"), ("BUILD", 5),
        ("KestromVer", "5.80"), ("ScreenColors", 16777216), ("ScreenWidth", 1000),
        ("ScreenHeight", 550), ("BkndColor", 0), ("ScreenAutoSize", "Yes"),
        ("LinkColor", 16711680), ("WindowStyle", 0), ("WindowOrder", 0), ("WindowPos", 0),
        ("WindowProps", 95), ("BiDiMode", 0), ("UseUpdateTimer", "Yes"), ("ReturnTime", 60),
        ("StartupAction", startup), ("ShapeTransColor", 536870912), ("PubVersion", "1.0.0.2"),
        ("AlertBoxImage", project.image("alert2.png")),
        ("MsgBoxImage", project.image("questionmark.png")),
        ("ExitBoxImage", project.image("questionmark.png")),
        ("CustomFontName", FONT), ("CustomFontSize", 9), ("CustomFontStyle", 0),
        ("CustomCharset", 1), ("CacheSize", 30), ("ExtractOp", 132),
    ]
    for key, value in header + DIALOG_TEXTS:
        script.key(key, value)


def write_page(script, project, name, extra_keys, objects):
    script.key("NewPage", name)
    for key, value in [("PageStyle", 2), ("PageColor", WHITE), ("PageGradient1", 16711680),
                       ("PageGradient2", 255), ("PageGradientDir", 1),
                       ("PageWallPaper", project.image("background.png")),
                       ("WallpaperStyle", 2), ("EffectSpeed", 0)] + extra_keys:
        script.key(key, value)
    for kind, keys in number_tabs(name, objects):
        script.obj(kind, keys)


def build_script(project_folder, password, connection=None):
    """The whole script as bytes, for the given authoring folder and password;
    with a connection text, the startup opens that instead of the file."""
    project = Project(project_folder)
    if connection is None:
        check_password(password)
    else:
        if not connection.strip():
            raise ScriptError("the connection text is empty")
        check_password(connection, "the connection text")
    script = Script()
    write_header(script, project, password, connection)
    write_menus(script)
    script.marker("MasterPage")
    for name, extra_keys, objects in pages(project):
        write_page(script, project, name, extra_keys, objects)
    return script.encode()
