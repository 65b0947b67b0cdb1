/*
 * Builds the widgets of a publication page from parsed objects and keeps them in step with the
 * publication's variables. createPageObject dispatches on the object's type number to one class
 * per kind. Each class reads its position, colours, font, line and fill from the object's keys
 * through shared helpers such as windowsColor and objectFont. Pictures and texts watch the
 * variables named in their file name or text, and redraw when one changes. Entries and lists pull
 * their shown value from their variable and push user edits back, with guards so a write does not
 * echo back into the widget. Objects with an ObjAction script run it through the PageEnvironment.
 */
#include "player/PageObjects.h"

#include "platform/host/WindowMessage.h"
#include "player/RtfText.h"
#include "player/Variables.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

namespace kx::player {

namespace {

// The type numbers used in PubObject::type. Any other number is refused in createPageObject.
enum ObjectType { kButton = 3, kPicture = 4, kLine = 7, kText = 8, kEntry = 9, kList = 11 };

// Pen styles as publications number them (the Windows pen styles).
Qt::PenStyle penStyle(int style, int width) {
    // Pens wider than one pixel are always solid, unless style 5 hides them.
    if (width > 1) {
        return style == 5 ? Qt::NoPen : Qt::SolidLine; // wide pens are solid
    }
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// An object is filled with FillColor when FillPattern is 0 (or missing) and
// FillMode is not 1; FillMode=1 or FillPattern=1 leave the page visible.
bool solidFill(const PubKeys& keys) {
    // A missing FillColor is passed as the "none" value, which windowsColor answers with its
    // fallback. Fill then also needs that fallback to be a valid colour.
    return keys.intValue("FillPattern", 0) == 0 && keys.intValue("FillMode", 0) != 1 &&
           windowsColor(keys.intValue("FillColor", 0x1FFFFFFF)).isValid();
}

// Used as the location in error texts and as the kxWhere property.
QString describe(const PubObject& o) {
    return QStringLiteral("RUNTIME.PUB line %1 (object %2)")
        .arg(o.keys.line("ObjAction"))
        .arg(o.name());
}

// Negative W or H is clamped to 0. A '|' in the hint becomes a line break. An object is hidden
// only when a Visible key is present and false, and kxHidden then marks it as hidden by the
// publication.
void applyCommon(QWidget* w, const PubObject& o) {
    w->setObjectName(o.name());
    w->setGeometry(o.keys.intValue("X"), o.keys.intValue("Y"), qMax(0, o.keys.intValue("W")),
                   qMax(0, o.keys.intValue("H")));
    const QString hint = o.keys.value("Hint");
    if (!hint.isEmpty()) {
        w->setToolTip(QString(hint).replace('|', '\n'));
    }
    // The batch command Click runs an object's action from these.
    w->setProperty("kxAction", o.keys.value("ObjAction"));
    w->setProperty("kxWhere", describe(o));
    if (o.keys.has("Visible") && !o.keys.boolValue("Visible", true)) {
        w->setVisible(false);
        w->setProperty("kxHidden", true);
    }
}

// Align 2 centres, 3 aligns right, and every other value, including the usual 1, aligns left.
Qt::Alignment horizontalAlign(int align) {
    switch (align) {
    case 2:
        return Qt::AlignHCenter;
    case 3:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// Colours are read as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue. A negative value names
// a palette role by its low byte: 5, 8, 15 and 18 are mapped, and any other gives the fallback.
QColor windowsColor(int value, const QColor& fallback) {
    if (value == 0x1FFFFFFF || value == 0x20000000) {
        return fallback; // "none" and "default"
    }
    if (value < 0) {
        const QPalette pal = QApplication::palette();
        switch (value & 0xFF) {
        case 5:
            return pal.color(QPalette::Base);
        case 8:
            return pal.color(QPalette::Text);
        case 15:
            return pal.color(QPalette::Button);
        case 18:
            return pal.color(QPalette::ButtonText);
        default:
            return fallback;
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// FontSize points become pixels at 96 per inch, so 12 pt gives 16 px. The FontStyle bits are 1
// bold, 2 italic, 4 underline and 8 strike-out; without the key, the fallback's styles are kept.
QFont objectFont(const PubKeys& keys, const QFont& fallback) {
    QFont f = fallback;
    const QString family = keys.value("Font").trimmed();
    if (!family.isEmpty()) {
        f.setFamily(family);
    }
    const int points = keys.intValue("FontSize", 0);
    if (points > 0) {
        f.setPixelSize(qRound(points * 96.0 / 72.0)); // pages are laid out in pixels
    }
    if (keys.has("FontStyle")) {
        const int style = keys.intValue("FontStyle");
        f.setBold(style & 1);
        f.setItalic(style & 2);
        f.setUnderline(style & 4);
        f.setStrikeOut(style & 8);
    }
    return f;
}

// ---- HostingObject

void HostingObject::notifyChildWindows(intptr_t lParam) {
    // The message is sent synchronously to each direct widget child. resizeEvent passes 2 as its
    // lParam.
    for (QObject* c : children()) {
        if (c->isWidgetType()) {
            kx::host::WindowMessageEvent msg(kx::host::KX_WM_TABLE_WINDOW, 0, lParam);
            QCoreApplication::sendEvent(c, &msg);
        }
    }
}

bool HostingObject::event(QEvent* e) {
    // The same message arriving at the object only repaints it and is reported as handled.
    if (e->type() == kx::host::WindowMessageEvent::eventType(kx::host::KX_WM_TABLE_WINDOW)) {
        update(); // a table window left: show the object itself again
        return true;
    }
    return QWidget::event(e);
}

void HostingObject::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    notifyChildWindows(2);
}

// The pointing-hand cursor is set only when there is a script to run.
void HostingObject::setAction(PageEnvironment* env, const PubObject& object) {
    actionEnv_ = env;
    action_ = object.keys.value("ObjAction");
    where_ = describe(object);
    if (!action_.isEmpty()) {
        setCursor(Qt::PointingHandCursor);
    }
}

void HostingObject::mouseReleaseEvent(QMouseEvent* e) {
    // The release must be inside the object, so a press dragged out and released elsewhere runs
    // nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && actionEnv_ &&
        !action_.isEmpty()) {
        actionEnv_->runObjectScript(action_, where_);
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// The stroke is inset by half its width so it stays inside the widget: width 4 on 100×50 draws the
// rect (2,2, 96×46). The default LineWidth of 0 draws no frame.
void HostingObject::paintFrame(QPainter& p, bool withFill) const {
    if (withFill && solidFill(keys_)) {
        p.fillRect(rect(), windowsColor(keys_.intValue("FillColor")));
    }
    const int width = keys_.intValue("LineWidth", 0);
    const int style = keys_.intValue("LineStyle", 0);
    const QColor color = windowsColor(keys_.intValue("LineColor", 0));
    if (width > 0 && style != 5 && color.isValid()) {
        QPen pen(color, width, penStyle(style, width));
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const qreal half = width / 2.0;
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

// ---- PictureObject

PictureObject::PictureObject(const PubObject& object, PageEnvironment& env, QWidget* parent)
    : HostingObject(parent), env_(env) {
    keys_ = object.keys;
    applyCommon(this, object);
    setAction(&env, object);
    // Only the variables named in FileName are watched; with none named, no connection is made and
    // the picture never reloads.
    watched_ = Variables::referencedKeys(keys_.value("FileName"));
    if (!watched_.isEmpty()) {
        connect(&env.variables(), &Variables::changed, this, [this](const QString& key) {
            if (watched_.contains(key)) {
                reload();
            }
        });
    }
    reload();
}

void PictureObject::reload() {
    // The name is expanded and trimmed, then resolved and loaded through the environment. An empty
    // name, or one that resolves to nothing, leaves a null image.
    const QString name = env_.variables().expand(keys_.value("FileName"), false).trimmed();
    file_ = name.isEmpty() ? QString() : env_.resolveFile(name);
    image_ = file_.isEmpty() ? QImage() : env_.image(file_);
    update();
}

void PictureObject::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (solidFill(keys_)) {
        p.fillRect(rect(), windowsColor(keys_.intValue("FillColor")));
    }
    if (!image_.isNull()) {
        const QRect area = rect();
        QSize size = image_.size();
        // PictStyle 0 keeps natural size at the top left (centred if Centered), 1 stretches, and 2
        // fits and centres. For example, 200×100 in a 100×100 object with style 2 is drawn 100×50
        // at y 25.
        const int style = keys_.intValue("PictStyle", 0);
        if (style == 1) {
            size = area.size(); // stretch
        } else if (style == 2) {
            size.scale(area.size(), Qt::KeepAspectRatio); // fit, keeping proportions
        }
        QRect target(QPoint(0, 0), size);
        if (keys_.boolValue("Centered") || style == 2) {
            target.moveCenter(area.center());
        }
        // Smoothing is on when Resample is set (the default) or whenever the picture is scaled.
        p.setRenderHint(QPainter::SmoothPixmapTransform,
                        keys_.boolValue("Resample", true) || style != 0);
        p.drawImage(target, image_);
    }
    // The frame is drawn over the picture without a second fill, because the fill was painted
    // first.
    paintFrame(p, false);
}

// ---- LineObject

LineObject::LineObject(const PubObject& object, QWidget* parent) : HostingObject(parent) {
    keys_ = object.keys;
    setObjectName(object.name());
    const QPoint a(keys_.intValue("X1"), keys_.intValue("Y1"));
    const QPoint b(keys_.intValue("X2"), keys_.intValue("Y2"));
    // The box is padded by half the line width plus one. For (10,10)–(110,10) at width 3 the pad
    // is 2, the geometry is (8,8)–(112,12), and the line runs from (2,2) to (102,2).
    const int pad = keys_.intValue("LineWidth", 1) / 2 + 1;
    QRect box = QRect(a, b).normalized().adjusted(-pad, -pad, pad, pad);
    setGeometry(box);
    from_ = a - box.topLeft();
    to_ = b - box.topLeft();
    // Lines never take clicks, so they reach whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineObject::paintEvent(QPaintEvent*) {
    const int width = keys_.intValue("LineWidth", 1);
    const int style = keys_.intValue("LineStyle", 0);
    const QColor color = windowsColor(keys_.intValue("LineColor", 0));
    // Here a missing LineWidth means 1, while paintFrame treats it as 0.
    if (width <= 0 || style == 5 || !color.isValid()) {
        return;
    }
    QPainter p(this);
    QPen pen(color, width, penStyle(style, width));
    // EndCaps 1 gives round ends; any other value gives flat ends.
    pen.setCapStyle(keys_.intValue("EndCaps", 0) == 1 ? Qt::RoundCap : Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(from_, to_);
}

// ---- TextObject

TextObject::TextObject(const PubObject& object, PageEnvironment& env, QWidget* parent)
    : HostingObject(parent), env_(env), doc_(new QTextDocument(this)) {
    keys_ = object.keys;
    applyCommon(this, object);
    // Only texts with an action take mouse events; the rest let clicks through.
    setAttribute(Qt::WA_TransparentForMouseEvents, keys_.value("ObjAction").isEmpty());
    setAction(&env, object);
    doc_->setDefaultFont(objectFont(keys_, env.defaultFont()));
    doc_->setDocumentMargin(0);
    textColor_ = windowsColor(keys_.intValue("TextColor", 0), Qt::black);
    hMargin_ = keys_.intValue("HMargin", 0);
    vMargin_ = keys_.intValue("VMargin", 0);
    source_ = keys_.value("Text");
    watched_ = Variables::referencedKeys(source_);
    if (!watched_.isEmpty()) {
        connect(&env.variables(), &Variables::changed, this, [this](const QString& key) {
            if (watched_.contains(key)) {
                render();
            }
        });
    }
    render();
}

void TextObject::render() {
    auto expand = [this](const QString& t) { return env_.variables().expand(t, false); };
    // RTF and plain text are both turned into HTML, with variables expanded during the conversion.
    // Changes to watched variables re-run this.
    doc_->setHtml(RtfText::isRtf(source_) ? RtfText::toHtml(source_, expand)
                                          : RtfText::plainToHtml(source_, expand));
    update();
}

QString TextObject::plainText() const {
    return doc_->toPlainText();
}

void TextObject::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p);
    const QRect inner = rect().adjusted(hMargin_, vMargin_, -hMargin_, -vMargin_);
    // The width is set on every paint, so wrapping follows the current object size minus the
    // horizontal margins.
    doc_->setTextWidth(inner.width());
    p.translate(inner.topLeft());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, textColor_);
    // Margins move the text in; it may still use the whole object, as small
    // labels need their descenders.
    ctx.clip = QRectF(-hMargin_, -vMargin_, width(), height());
    p.setClipRect(ctx.clip);
    doc_->documentLayout()->draw(&p, ctx);
}

// ---- ButtonObject

ButtonObject::ButtonObject(const PubObject& object, PageEnvironment& env, QWidget* parent)
    : QPushButton(parent) {
    const PubKeys& k = object.keys;
    applyCommon(this, object);
    setText(k.value("Text"));
    setFont(objectFont(k, env.defaultFont()));
    QPalette pal = palette();
    const QColor fill = windowsColor(k.intValue("FillColor", 0x1FFFFFFF));
    if (fill.isValid()) {
        pal.setColor(QPalette::Button, fill);
    }
    const QColor text = windowsColor(k.intValue("TextColor", 0x1FFFFFFF));
    if (text.isValid()) {
        pal.setColor(QPalette::ButtonText, text);
    }
    setPalette(pal);
    // The button does not become a dialog's default button when it has focus.
    setAutoDefault(false);
    const QString script = k.value("ObjAction");
    const QString where = describe(object);
    // env is captured by reference, so the PageEnvironment must outlive the button.
    connect(this, &QPushButton::clicked, this, [&env, script, where] {
        if (!script.isEmpty()) {
            env.runObjectScript(script, where);
        }
    });
}

// ---- EntryObject

EntryObject::EntryObject(const PubObject& object, PageEnvironment& env, QWidget* parent)
    : QLineEdit(parent), env_(env), varName_(object.keys.value("VarName")),
      varKey_(Variables::key(varName_)), mask_(object.keys.value("EditMask")) {
    const PubKeys& k = object.keys;
    applyCommon(this, object);
    setFont(objectFont(k, env.defaultFont()));
    setAlignment(horizontalAlign(k.intValue("Align", 1)) | Qt::AlignVCenter);
    QPalette pal = palette();
    const QColor fill = windowsColor(k.intValue("FillColor", 0x1FFFFFFF));
    if (fill.isValid()) {
        pal.setColor(QPalette::Base, fill);
    }
    const QColor text = windowsColor(k.intValue("TextColor", 0x1FFFFFFF));
    if (text.isValid()) {
        pal.setColor(QPalette::Text, text);
    }
    setPalette(pal);
    // The frame shows unless LineWidth is 0 or less; a missing LineWidth means framed.
    setFrame(k.intValue("LineWidth", 1) > 0);
    // An edit mask takes precedence; EditLen limits the length only when there is no mask.
    if (!mask_.isEmpty()) {
        setInputMask(mask_.qtMask());
    } else if (k.intValue("EditLen", 0) > 0) {
        setMaxLength(k.intValue("EditLen"));
    }
    pull();
    connect(&env.variables(), &Variables::changed, this, [this](const QString& key) {
        if (key == varKey_) {
            pull();
        }
    });
    // textEdited fires only for user edits, not for setText, so pull() never triggers push().
    connect(this, &QLineEdit::textEdited, this, [this] { push(); });
}

void EntryObject::pull() {
    // If the display text already maps to the variable's value, nothing is set, so the cursor
    // stays where the user put it.
    if (pulling_ || varKey_.isEmpty()) {
        return;
    }
    const QString value = env_.variables().value(varName_);
    if (mask_.value(displayText()) == value) {
        return;
    }
    pulling_ = true;
    setText(value);
    setCursorPosition(0);
    pulling_ = false;
}

// The display text is converted through the mask first, so an entry with only blanks writes an
// empty value.
void EntryObject::push() {
    if (pulling_ || varKey_.isEmpty()) {
        return;
    }
    pulling_ = true; // our own write must not reset the cursor
    env_.variables().set(varName_, mask_.value(displayText()));
    pulling_ = false;
}

// ---- ListObject

ListObject::ListObject(const PubObject& object, PageEnvironment& env, QWidget* parent)
    : QComboBox(parent), env_(env), varName_(object.keys.value("VarName")),
      varKey_(Variables::key(varName_)), byNumber_(object.keys.intValue("VarType", 0) == 1) {
    // With VarType 1 the variable holds the 1-based entry number instead of the entry text.
    // Trailing empty lines of Text are dropped, and Sorted sorts without regard to case, keeping
    // equal entries in order.
    const PubKeys& k = object.keys;
    applyCommon(this, object);
    setFont(objectFont(k, env.defaultFont()));
    QStringList entries = scriptLines(k.value("Text"));
    while (!entries.isEmpty() && entries.last().isEmpty()) {
        entries.removeLast();
    }
    if (k.boolValue("Sorted")) {
        std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }
    addItems(entries);
    QPalette pal = palette();
    const QColor fill = windowsColor(k.intValue("FillColor", 0x1FFFFFFF));
    if (fill.isValid()) {
        pal.setColor(QPalette::Base, fill);
        pal.setColor(QPalette::Button, fill);
    }
    const QColor text = windowsColor(k.intValue("TextColor", 0x1FFFFFFF));
    if (text.isValid()) {
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::ButtonText, text);
    }
    setPalette(pal);
    pull();
    connect(&env.variables(), &Variables::changed, this, [this](const QString& key) {
        if (key == varKey_) {
            pull();
        }
    });
    connect(this, &QComboBox::activated, this, [this](int index) { push(index); });
}

void ListObject::pull() {
    if (varKey_.isEmpty()) {
        return;
    }
    const QString value = env_.variables().value(varName_);
    int index = -1;
    if (byNumber_) {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        // With 3 entries, "2" selects index 1, while "0", "4" or a non-number select nothing.
        index = ok && n >= 1 && n <= count() ? n - 1 : -1;
    } else {
        index = findText(value, Qt::MatchFixedString); // letter case ignored
    }
    // Signals are blocked so that showing the variable's value does not report a change.
    QSignalBlocker block(this);
    setCurrentIndex(index);
    // A value that is no entry stays visible without being added to the list.
    setPlaceholderText(index < 0 && !byNumber_ ? value : QString());
}

void ListObject::push(int index) {
    // No selection (index -1) leaves the variable unchanged.
    if (varKey_.isEmpty() || index < 0) {
        return;
    }
    env_.variables().set(varName_, byNumber_ ? QString::number(index + 1) : itemText(index));
}

// The new widget is owned by parent. An unknown type returns nullptr with *error naming the line,
// type and object.
QWidget* createPageObject(const PubObject& object, PageEnvironment& env, QWidget* parent,
                          QString* error) {
    switch (object.type) {
    case kButton:
        return new ButtonObject(object, env, parent);
    case kPicture:
        return new PictureObject(object, env, parent);
    case kLine:
        return new LineObject(object, parent);
    case kText:
        return new TextObject(object, env, parent);
    case kEntry:
        return new EntryObject(object, env, parent);
    case kList:
        return new ListObject(object, env, parent);
    default:
        *error = QStringLiteral("RUNTIME.PUB line %1: object type %2 is not supported; object %3 "
                                "is left out")
                     .arg(object.line)
                     .arg(object.type)
                     .arg(object.name());
        return nullptr;
    }
}

} // namespace kx::player
