/*
 * Draws every picture of the statement application with QPainter into transparent ARGB32 images
 * and writes them as PNG files. A table pairs each file name with a fixed pixel size and a drawing
 * function. writeStatementImages walks that table in order, draws each picture at its listed size
 * and passes it to writePng, which writes through QSaveFile so a failed write never replaces the
 * file already at that path. The splash, printer and icon drawings share helpers for the emblem,
 * the statement sheet, fonts and centred text paths. writeStatementIcons draws one large icon and
 * scales it down to each theme size, and it stops at the first folder or file that fails.
 */
#include "package/statement/StatementImages.h"

#include <QDir>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <cmath>

namespace kx::statement {

namespace {

// The house colours: a deep bank navy, a lighter blue, and the orange of the
// start button and the check mark.
const QColor kNavy(11, 38, 84);
const QColor kBlue(28, 86, 160);
// kSky lightens the top-left of the radial badge gradients, kGold draws emblems and secondary
// text, and kPaper and kInk colour the statement sheets.
const QColor kSky(96, 156, 222);
const QColor kOrange(242, 140, 30);
const QColor kOrangeDark(196, 94, 8);
const QColor kGold(250, 204, 74);
const QColor kPaper(250, 250, 246);
const QColor kInk(60, 72, 92);

// Every drawing starts from this fully transparent canvas, so pixels a drawing leaves untouched
// stay transparent in the PNG, as around the logo, the badges and the alert triangle.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Render hints belong to one QPainter, so each drawing calls this right after making its painter;
// it smooths shapes, text and scaled pixmaps.
void antialias(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Sizes the font in whole pixels rather than points, so glyphs match the fixed image sizes on any
// screen resolution; for example 80 × 0.58 = 46.4 rounds to 46 pixels. The sans-serif style hint
// lets Qt substitute a similar family when the named one is missing.
QFont font(double pixels, bool bold, const QString& family = QStringLiteral("Arial")) {
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(std::lround(pixels)));
    f.setBold(bold);
    return f;
}

// Text as a path centred in box, so it can be outlined and filled alike.
QPainterPath centredText(const QString& text, const QFont& f, const QRectF& box) {
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF r = path.boundingRect();
    path.translate(box.center() - r.center());
    return path;
}

// A classical bank front: pediment, four columns and steps, in box.
void drawBankEmblem(QPainter& p, const QRectF& box, const QColor& colour) {
    // Every part is a fraction of box, so the emblem scales to any box; from the top, the roof
    // takes 0–28% of the height, the entablature 31–38%, the columns 42–80%, and the two steps
    // 84–91% and 93–100%.
    const double w = box.width();
    const double h = box.height();
    const double x = box.left();
    const double y = box.top();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPolygonF roof;
    roof << QPointF(x + w * 0.5, y) << QPointF(x + w, y + h * 0.28) << QPointF(x, y + h * 0.28);
    p.drawPolygon(roof);
    p.drawRect(QRectF(x + w * 0.04, y + h * 0.31, w * 0.92, h * 0.07));
    // Column centres sit at 14%, 38%, 62% and 86% of the width and each column is 12% wide; in a
    // 64-pixel box the first spans about x 5.1 to 12.8.
    for (int i = 0; i < 4; ++i) {
        const double cx = x + w * (0.14 + i * 0.24);
        p.drawRect(QRectF(cx - w * 0.06, y + h * 0.42, w * 0.12, h * 0.38));
    }
    p.drawRect(QRectF(x + w * 0.04, y + h * 0.84, w * 0.92, h * 0.07));
    p.drawRect(QRectF(x, y + h * 0.93, w, h * 0.07));
}

// A white sheet with ruled statement lines and a total line.
void drawStatementSheet(QPainter& p, const QRectF& sheet, int lines) {
    // Draws in the painter's current coordinates, so callers may rotate or scale first; the pen
    // and brush are changed here and not restored.
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(kPaper);
    p.drawRect(sheet);
    // The margin is 10% of the width and is used on all sides, so the layout scales with the
    // sheet's width.
    const double margin = sheet.width() * 0.1;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(sheet.left() + margin, sheet.top() + margin, sheet.width() * 0.35,
                      sheet.height() * 0.06));
    // The rows share the height left after three margins (header above, total below) in lines + 1
    // equal steps; a 170 × 230 sheet with 8 lines has margin 17 and step (230 − 51) / 9 ≈ 19.9.
    const double step = (sheet.height() - 3 * margin) / (lines + 1);
    for (int i = 0; i < lines; ++i) {
        const double ly = sheet.top() + 2 * margin + i * step;
        // Rows alternate between two pale blues, and each row gets a dark amount bar at its right
        // end.
        p.setBrush(i % 2 ? QColor(220, 228, 240) : QColor(200, 212, 230));
        p.drawRect(QRectF(sheet.left() + margin, ly, sheet.width() - 2 * margin, step * 0.55));
        p.setBrush(kInk);
        p.drawRect(QRectF(sheet.right() - margin - sheet.width() * 0.18, ly + step * 0.15,
                          sheet.width() * 0.16, step * 0.25));
    }
    // An orange total bar sits near the bottom right; its height is tied to step, so it gets
    // thinner as lines increases.
    p.setBrush(kOrange);
    p.drawRect(QRectF(sheet.right() - margin - sheet.width() * 0.3, sheet.bottom() - margin * 1.2,
                      sheet.width() * 0.3, step * 0.4));
}

// A vertical gradient runs from navy through blue at 55% to a darker navy at the bottom, and every
// later layer is translucent white painted over it.
QImage drawBackground(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, kNavy);
    sky.setColorAt(0.55, kBlue);
    sky.setColorAt(1, kNavy.darker(140));
    p.fillRect(image.rect(), sky);
    // Faint ledger rules across the page, as on a statement form.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // Rules are drawn every 24 pixels starting at y = 12 (12, 36, 60, …) while y stays inside the
    // image.
    for (int y = 12; y < height; y += 24)
        p.drawLine(0, y, width, y);
    // Two broad light sweeps give the page depth.
    for (int i = 0; i < 2; ++i) {
        // Each sweep is a band between two cubic curves whose vertical offsets are fixed pixels,
        // not fractions; on the 550-high background the first starts at y 137.5 and the second at
        // 330, and the second is a little more opaque (alpha 22 against 14).
        QPainterPath sweep;
        const double top = height * (0.25 + 0.35 * i);
        sweep.moveTo(0, top);
        sweep.cubicTo(width * 0.3, top - 90, width * 0.7, top + 110, width, top - 20);
        sweep.lineTo(width, top + 40);
        sweep.cubicTo(width * 0.7, top + 170, width * 0.3, top - 30, 0, top + 60);
        sweep.closeSubpath();
        p.fillPath(sweep, QColor(255, 255, 255, 14 + 8 * i));
    }
    // A soft highlight centred at mid-width and 35% down fades to transparent at a radius of 60%
    // of the width.
    QRadialGradient glow(width * 0.5, height * 0.35, width * 0.6);
    glow.setColorAt(0, QColor(255, 255, 255, 40));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);
    return image;
}

// A diagonal navy-to-blue gradient with rules every 20 pixels forms the ground, the fanned sheets
// go on the left, and the name and captions go on the right.
QImage drawSplash(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    QLinearGradient back(0, 0, width, height);
    back.setColorAt(0, kNavy);
    back.setColorAt(1, kBlue);
    p.fillRect(image.rect(), back);
    p.setPen(QPen(QColor(255, 255, 255, 24), 1));
    for (int y = 10; y < height; y += 20)
        p.drawLine(0, y, width, y);

    // Two statement sheets, fanned, on the left.
    p.save();
    // The sheets turn about a pivot 20% across and 52% down, and save/restore keeps this rotation
    // off the text below. The second rotate adds 14 degrees to the −8 already applied, so the
    // front sheet leans +6 degrees.
    p.translate(width * 0.2, height * 0.52);
    p.rotate(-8);
    drawStatementSheet(p, QRectF(-95, -125, 170, 230), 8);
    p.rotate(14);
    drawStatementSheet(p, QRectF(-70, -115, 170, 230), 8);
    p.restore();

    // words covers 40–96% across and 18–48% down. The emblem sits at its left edge, raised 8
    // pixels, and the name is centred in the remaining width after a 70-pixel gap for the 64-pixel
    // emblem.
    const QRectF words(width * 0.4, height * 0.18, width * 0.56, height * 0.3);
    drawBankEmblem(p, QRectF(words.left(), words.top() - 8, 64, 64), kGold);
    const QPainterPath name =
        centredText(QStringLiteral("Penwick"), font(86, true),
                    QRectF(words.left() + 70, words.top(), words.width() - 70, words.height()));
    p.fillPath(name, Qt::white);
    // The captions are centred in fixed-height rows at 50% and 62% of the height; the credit line
    // is right-aligned 16 pixels from the right edge and ends 10 pixels above the bottom.
    p.setFont(font(26, false));
    p.setPen(kGold);
    p.drawText(QRectF(words.left(), height * 0.5, words.width(), 40), Qt::AlignCenter,
               QStringLiteral("Bank Statement Designer"));
    p.setFont(font(18, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(words.left(), height * 0.62, words.width(), 30), Qt::AlignCenter,
               QStringLiteral("DEMO EDITION"));
    p.setFont(font(14, false));
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QRectF(0, height - 34, width - 16, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Tollbury"));
    // A 6-pixel pen centred 3 pixels above the bottom edge exactly covers the last six pixel rows.
    p.setPen(QPen(kOrange, 6));
    p.drawLine(QPointF(0, height - 3), QPointF(width, height - 3));
    return image;
}

// The layout hangs off the horizontal centre with fixed pixel offsets; at 750 pixels wide the
// emblem spans x 125–189, the name and caption column 199–489, the rule 499–615 and the dot
// 614–628.
QImage drawLogo(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    const QRectF emblem(width * 0.5 - 250, 8, 64, 64);
    drawBankEmblem(p, emblem, kGold);
    const QPainterPath name = centredText(QStringLiteral("PENWICK"), font(54, true),
                                          QRectF(emblem.right() + 10, 0, 290, 58));
    // The 4-pixel navy stroke is drawn before the white fill, so the fill covers its inner half
    // and only a 2-pixel navy outline shows around the letters.
    p.setPen(QPen(kNavy, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(name);
    p.fillPath(name, Qt::white);
    p.setFont(font(17, true));
    p.setPen(kGold);
    p.drawText(QRectF(emblem.right() + 10, 54, 290, 24), Qt::AlignCenter,
               QStringLiteral("BANK STATEMENT DESIGNER"));
    // A thin gold rule to the right, ending in the orange dot of the brand.
    p.setPen(QPen(kGold, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(emblem.right() + 310, 40), QPointF(width * 0.5 + 240, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(width * 0.5 + 246, 40), 7, 7);
    return image;
}

QImage drawStartButton(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    // The body is inset 3 pixels on the top and sides and 5 at the bottom, which leaves room for
    // the shadow drawn 4 pixels lower beneath it.
    const QRectF body(3, 3, width - 6, height - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(body.translated(0, 4), 18, 18);
    QLinearGradient fill(0, body.top(), 0, body.bottom());
    fill.setColorAt(0, kOrange.lighter(125));
    fill.setColorAt(0.5, kOrange);
    fill.setColorAt(1, kOrangeDark);
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(body, 18, 18);
    p.setPen(Qt::white);
    p.setFont(font(28, true));
    // The label is centred in the body less 20 pixels on the left and 60 on the right, which keeps
    // it clear of the arrow disc; that disc has radius 20 and its centre is 38 pixels in from the
    // body's right edge.
    p.drawText(QRectF(body.left() + 20, body.top(), body.width() - 80, body.height()),
               Qt::AlignCenter, QStringLiteral("START"));
    const QPointF c(body.right() - 38, body.center().y());
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 20, 20);
    QPolygonF arrow;
    // The arrow is a right-pointing triangle placed relative to the disc centre c, so it moves
    // with the disc.
    arrow << c + QPointF(-7, -11) << c + QPointF(12, 0) << c + QPointF(-7, 11);
    p.setBrush(kOrangeDark);
    p.drawPolygon(arrow);
    return image;
}

// A round badge with the step number, for the four data pages.
QImage drawStep(int width, int height, const QString& digit) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    const QRectF disc(4, 4, width - 8, height - 8);
    // The gradient centre is shifted up and to the left by 15% of the size, so the light sky tone
    // sits toward the top-left and navy at the rim; the digit is a filled path 58% of the height
    // tall, which is 46 pixels in an 80-pixel badge.
    QRadialGradient fill(disc.center() - QPointF(width * 0.15, height * 0.15), width * 0.6);
    fill.setColorAt(0, kSky);
    fill.setColorAt(1, kNavy);
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(disc);
    const QPainterPath number = centredText(digit, font(height * 0.58, true), disc);
    p.fillPath(number, Qt::white);
    return image;
}

// These wrappers give drawStep the plain (width, height) signature that the table's function
// pointer needs, each with one digit fixed.
QImage drawStep1(int w, int h) {
    return drawStep(w, h, QStringLiteral("1"));
}
QImage drawStep2(int w, int h) {
    return drawStep(w, h, QStringLiteral("2"));
}
QImage drawStep3(int w, int h) {
    return drawStep(w, h, QStringLiteral("3"));
}
QImage drawStep4(int w, int h) {
    return drawStep(w, h, QStringLiteral("4"));
}

QImage drawCheckMark(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    const QRectF disc(4, 4, width - 8, height - 8);
    // This is the same shaded badge as the step numbers, in orange. The tick is three points at
    // fixed fractions of the size, stroked with a round-capped pen 11% of the width wide, which is
    // 8.8 pixels at 80.
    QRadialGradient fill(disc.center() - QPointF(width * 0.15, height * 0.15), width * 0.6);
    fill.setColorAt(0, kOrange.lighter(130));
    fill.setColorAt(1, kOrangeDark);
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(disc);
    QPainterPath tick;
    tick.moveTo(width * 0.27, height * 0.52);
    tick.lineTo(width * 0.44, height * 0.68);
    tick.lineTo(width * 0.74, height * 0.33);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, width * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return image;
}

QImage drawAlert(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    QPolygonF triangle;
    triangle << QPointF(width * 0.5, 3) << QPointF(width - 3, height - 5) << QPointF(3, height - 5);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, kGold.lighter(115));
    fill.setColorAt(1, kOrange);
    p.setBrush(fill);
    p.setPen(QPen(kOrangeDark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    // The bar width and dot radius are fixed in pixels while their positions scale; at 50 pixels
    // the bar runs from y 15 to 32 and the dot centres at y 38.
    p.drawRoundedRect(QRectF(width * 0.5 - 3, height * 0.3, 6, height * 0.34), 2, 2);
    p.drawEllipse(QPointF(width * 0.5, height * 0.76), 3.5, 3.5);
    return image;
}

QImage drawQuestionMark(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    const QRectF disc(3, 3, width - 6, height - 6);
    QRadialGradient fill(disc.center() - QPointF(width * 0.15, height * 0.15), width * 0.6);
    fill.setColorAt(0, kSky);
    fill.setColorAt(1, kBlue.darker(130));
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(disc);
    // A white question mark 62% of the height tall is centred on the ink of the glyph inside the
    // blue disc.
    p.fillPath(centredText(QStringLiteral("?"), font(height * 0.62, true), disc), Qt::white);
    return image;
}

QImage drawPrinter(int width, int height) {
    QImage image = blank(width, height);
    QPainter p(&image);
    antialias(p);
    // The printer is drawn on a 300 × 300 design grid, and each axis is scaled separately to the
    // requested size.
    const double s = width / 300.0;
    p.scale(s, height / 300.0);
    // Paper going in at the back.
    p.setPen(QPen(QColor(0, 0, 0, 50), 1));
    p.setBrush(kPaper);
    // The paper is drawn first, so the body, which starts at y 100, covers its lower part.
    p.drawRect(QRectF(80, 20, 140, 100));
    // The body.
    QLinearGradient body(0, 100, 0, 210);
    body.setColorAt(0, QColor(226, 230, 236));
    body.setColorAt(1, QColor(150, 158, 172));
    p.setBrush(body);
    p.setPen(QPen(QColor(70, 78, 92), 3));
    p.drawRoundedRect(QRectF(30, 100, 240, 110), 16, 16);
    p.setBrush(QColor(60, 66, 78));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(60, 176, 180, 14), 6, 6);
    p.setBrush(QColor(70, 200, 90));
    // The green and orange circles are the printer's two status lights.
    p.drawEllipse(QPointF(240, 128), 7, 7);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(216, 128), 7, 7);
    // The printed statement coming out at the front.
    drawStatementSheet(p, QRectF(72, 182, 156, 108), 5);
    return image;
}

// statementImages returns entries in this order and writeStatementImages writes them in this
// order; each entry's size is what its draw function receives. File names must differ, or a later
// entry overwrites an earlier file.
const std::vector<StatementImage> kImages = {
    {QStringLiteral("Splash-Final.png"), 750, 375, drawSplash},
    {QStringLiteral("alert2.png"), 50, 50, drawAlert},
    {QStringLiteral("questionmark.png"), 72, 72, drawQuestionMark},
    {QStringLiteral("background.png"), 1000, 550, drawBackground},
    {QStringLiteral("LOGO.png"), 750, 80, drawLogo},
    {QStringLiteral("startbutton.png"), 250, 70, drawStartButton},
    {QStringLiteral("1.png"), 80, 80, drawStep1},
    {QStringLiteral("2.png"), 80, 80, drawStep2},
    {QStringLiteral("3.png"), 80, 80, drawStep3},
    {QStringLiteral("4.png"), 80, 80, drawStep4},
    {QStringLiteral("printer2.png"), 300, 300, drawPrinter},
    {QStringLiteral("orangecheckmark.png"), 80, 80, drawCheckMark},
};

} // namespace

// Returns the table itself, a namespace-scope object that lives for the whole program.
const std::vector<StatementImage>& statementImages() {
    return kImages;
}

namespace {

// Writes image as 8-bit RGBA PNG; the file is replaced only once it is complete.
bool writePng(const QImage& image, const QString& path, QString* error) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so if any step fails
    // before commit, the file already at path is left as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // ARGB32 makes the PNG writer store 8-bit RGBA whatever the pixels hold.
    QImageWriter writer(&file, "png");
    // commit runs only after a successful write, because || stops at the first true operand; both
    // failures report the writer's error text.
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)) || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
        return false;
    }
    return true;
}

} // namespace

bool writeStatementImages(const QString& folder, QString* error) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    // Pictures are written in table order, and the loop stops at the first failure with error as
    // writePng set it. Files written before the failure stay, and later ones are not touched.
    for (const StatementImage& picture : kImages) {
        if (!writePng(picture.draw(picture.width, picture.height),
                      QDir(folder).filePath(picture.fileName), error))
            return false;
    }
    return true;
}

const std::vector<int>& statementIconSizes() {
    // This list is built on the first call and shared afterwards; the sizes ascend from 16 to 256.
    static const std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

// The splash's fanned statement sheets and bank emblem on its navy ground, in
// a rounded square; drawn large once so that every size is a clean downscale.
QImage drawIcon() {
    // The icon is drawn on a 256-unit grid scaled to 512 pixels, twice the largest icon size, so
    // every listed size is a downscale; the rounded square leaves an 8-unit transparent margin.
    const int side = 512;
    QImage image = blank(side, side);
    QPainter p(&image);
    antialias(p);
    p.scale(side / 256.0, side / 256.0);
    QLinearGradient back(0, 0, 256, 256);
    back.setColorAt(0, kNavy);
    back.setColorAt(1, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);
    p.save();
    // This is the splash's fan at a smaller size with the same angles, so the front sheet leans +6
    // degrees; the emblem is drawn after the restore and lies over the lower right.
    p.translate(118, 130);
    p.rotate(-8);
    drawStatementSheet(p, QRectF(-80, -100, 136, 184), 7);
    p.rotate(14);
    drawStatementSheet(p, QRectF(-58, -92, 136, 184), 7);
    p.restore();
    drawBankEmblem(p, QRectF(168, 160, 64, 64), kGold);
    return image;
}

bool writeStatementIcons(const QString& folder, const QString& name, QString* error) {
    // The 512-pixel icon is drawn once and reused for every size; for size 48 the file becomes
    // folder/48x48/apps/name.png. The loop stops at the first failure, so the smaller sizes are
    // already written by then.
    const QImage square = drawIcon();
    for (int size : statementIconSizes()) {
        // %2 appears twice in the pattern, and the single arg(size) fills both, giving for example
        // 32x32.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir)) {
            *error = QStringLiteral("cannot create the folder %1").arg(dir);
            return false;
        }
        const QImage icon =
            square.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!writePng(icon, QStringLiteral("%1/%2.png").arg(dir, name), error))
            return false;
    }
    return true;
}

} // namespace kx::statement
