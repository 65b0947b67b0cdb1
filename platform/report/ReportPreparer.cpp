/*
 * Turns a Report plus caller-supplied data into prepared pages. The Impl constructor compiles each
 * text object once into literal and expression segments and records which bands depend on the
 * page, the row number or running aggregates. prepare then runs one pass, or two when any text
 * uses TotalPages, so that the final pass knows the page count. Each pass walks the design pages:
 * pages without bands lay their objects out once, while banded pages place their bands top to
 * bottom and break to a new page when a band would reach the page footer. Data sets are looked up
 * by name, cached per preparation, and have their positions saved and restored around it.
 */
#include "platform/report/ReportPreparer.h"

#include "platform/imaging/Picture.h"

#include "platform/report/TextMeasure.h"
#include "platform/report/ValueFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace kx::report {

namespace {

// The tolerance stops rounding in band heights from breaking the page for a band that fits to
// within a hundredth of a point.
constexpr double kEpsilon = 0.01;

enum class SegKind { Literal, Page, TotalPages, Line, Aggregate, Field, Name };

// table and field are used only by Field segments, and aggregate is an index into accumulators
// used only by Aggregate segments.
struct Segment {
    SegKind kind = SegKind::Literal;
    QString text; // literal text, or the whole expression
    QString table, field;
    int aggregate = -1;
};

// A text object's lines joined by "\n", split into literals and expressions.
struct Template {
    QList<Segment> segments;
    bool dynamic = false; // depends on the page, the row number or a running aggregate
};

enum class AggFunc { Sum, Count, Min, Max, Avg };

// One accumulator per aggregate expression found in the report; those from page header and footer
// bands reset at each new page.
struct Accumulator {
    AggFunc func = AggFunc::Sum;
    QString table, field; // field empty: COUNT of rows
    bool pageScope = false;
    double sum = 0, min = 0, max = 0;
    qint64 count = 0;

    void reset() { sum = min = max = 0, count = 0; }
    // An empty field counts rows. Null and blank string values are skipped, and non-numeric values
    // count only for COUNT. For the values 3, "", "x", 5, SUM gives 8 over two values and COUNT
    // gives 3.
    void add(const ReportDataSet& ds) {
        if (field.isEmpty()) {
            ++count;
            return;
        }
        QVariant v = ds.value(field);
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) {
            return;
        }
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok) {
            if (func == AggFunc::Count) {
                ++count;
            }
            return;
        }
        // The first numeric value seeds both min and max, because count is still zero.
        min = count == 0 ? d : std::min(min, d);
        max = count == 0 ? d : std::max(max, d);
        sum += d;
        ++count;
    }
    // With no values, SUM and COUNT give 0, while MIN, MAX and AVG give a null value.
    QVariant result() const {
        switch (func) {
        case AggFunc::Sum:
            return sum;
        case AggFunc::Count:
            return count;
        case AggFunc::Min:
            return count ? QVariant(min) : QVariant();
        case AggFunc::Max:
            return count ? QVariant(max) : QVariant();
        case AggFunc::Avg:
            return count ? QVariant(sum / static_cast<double>(count)) : QVariant();
        }
        return {};
    }
};

// Items are already in page coordinates; height starts at the band's design height and grows to
// the lowest object bottom.
struct LaidBand {
    QList<PreparedItem> items;
    double height = 0;
};

// Moves boxes, picture rects and text baselines together, so a band laid out at one y can be
// reused at another.
void shiftItems(QList<PreparedItem>* items, double dy) {
    for (PreparedItem& it : *items) {
        it.rect.translate(0, dy);
        it.imageRect.translate(0, dy);
        for (PreparedLine& l : it.lines) {
            l.origin.ry() += dy;
        }
    }
}

} // namespace

struct ReportPreparer::Impl {
    const Report report; // a copy: compiled texts point into it
    DataSetLookup dataSets;
    ValueLookup values;
    ProgressCallback progress;
    QString baseDir;
    QSizeF printerPaper;
    ImageDecoder decoder;
    TextMeasure measure;

    // Keyed by object address in the report copy, so lookups only work for objects of this Impl's
    // own report.
    QHash<const ReportObject*, Template> templates;
    QHash<const ReportBand*, bool> dynamicBands;
    QList<Accumulator> accumulators;
    // Set when any text uses TotalPages; prepare then runs a counting pass first.
    bool twoPass = false;

    QHash<QString, ReportDataSet*> dataSetCache; // by lower-case name, nullptr when unknown
    QHash<QString, QImage> fileImages;

    // State of one pass.
    PrepareProgress::Pass pass = PrepareProgress::OnePass;
    // total holds the first pass's page count during the final pass and 0 otherwise.
    int total = 0;
    int pageNo = 0;
    qint64 lineNo = 0;
    bool cancelled = false;
    PreparedReport* out = nullptr;
    const ReportPage* page = nullptr;
    PreparedPage current;
    // y is where the next band goes, footerTop is where the page footer band starts, and
    // contentTop is y just below the page header.
    double y = 0, footerTop = 0, contentTop = 0;

    // Everything is compiled once here; objects outside bands are compiled without page scope.
    Impl(const Report& r, DataSetLookup ds, ValueLookup v)
        : report(r), dataSets(std::move(ds)), values(std::move(v)) {
        for (const ReportPage& p : report.pages) {
            for (const ReportObject& o : p.objects) {
                compile(o, false);
            }
            for (const ReportBand& b : p.bands) {
                bool dynamic = false;
                const bool pageScope =
                    b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter;
                for (const ReportObject& o : b.objects) {
                    // compile is called before the ||, so every object is compiled even after one
                    // has already made the band dynamic.
                    dynamic = compile(o, pageScope) || dynamic;
                }
                dynamicBands.insert(&b, dynamic);
            }
        }
    }

    // Compiles a text object; true when its text is dynamic.
    bool compile(const ReportObject& o, bool pageScope) {
        // Objects other than text get no template; substitute is only reached for text objects.
        if (o.kind != ObjectKind::Text) {
            return false;
        }
        Template t;
        const QString text = o.lines.join(u'\n');
        qsizetype i = 0;
        QString literal;
        while (i < text.size()) {
            if (text[i] != u'[') {
                literal += text[i++];
                continue;
            }
            // Find the matching bracket; inner brackets belong to the expression.
            int depth = 0;
            qsizetype j = i;
            for (; j < text.size(); ++j) {
                if (text[j] == u'[') {
                    ++depth;
                } else if (text[j] == u']' && --depth == 0) {
                    break;
                }
            }
            // A '[' with no matching ']' keeps the rest as literal text, so "Total [Page#" prints
            // as written.
            if (j >= text.size()) {
                literal += text.mid(i);
                break;
            }
            if (!literal.isEmpty()) {
                t.segments.append(Segment{SegKind::Literal, literal, {}, {}, -1});
                literal.clear();
            }
            // "Page [Page#] of [TotalPages]" yields the literal "Page ", a Page segment, " of "
            // and a TotalPages segment. For "[SUM([Orders.Amount])]" the depth count skips the
            // inner ']' and passes "SUM([Orders.Amount])".
            Segment s = expression(text.mid(i + 1, j - i - 1), pageScope);
            t.dynamic = t.dynamic || s.kind == SegKind::Page || s.kind == SegKind::TotalPages ||
                        s.kind == SegKind::Line || s.kind == SegKind::Aggregate;
            twoPass = twoPass || s.kind == SegKind::TotalPages;
            t.segments.append(s);
            i = j + 1;
        }
        if (!literal.isEmpty()) {
            t.segments.append(Segment{SegKind::Literal, literal, {}, {}, -1});
        }
        templates.insert(&o, t);
        return t.dynamic;
    }

    Segment expression(const QString& raw, bool pageScope) {
        Segment s;
        s.text = raw.trimmed();
        // The keywords are matched ignoring case.
        if (s.text.compare(u"Page#", Qt::CaseInsensitive) == 0) {
            s.kind = SegKind::Page;
        } else if (s.text.compare(u"TotalPages", Qt::CaseInsensitive) == 0) {
            s.kind = SegKind::TotalPages;
        } else if (s.text.compare(u"Line#", Qt::CaseInsensitive) == 0) {
            s.kind = SegKind::Line;
        } else if (auto m = aggregatePattern().match(s.text); m.hasMatch()) {
            // Each occurrence gets its own accumulator, even when the same aggregate text appears
            // twice.
            Accumulator acc;
            const QString fn = m.captured(1).toUpper();
            acc.func = fn == u"SUM"     ? AggFunc::Sum
                       : fn == u"COUNT" ? AggFunc::Count
                       : fn == u"MIN"   ? AggFunc::Min
                       : fn == u"MAX"   ? AggFunc::Max
                                        : AggFunc::Avg;
            QString arg = m.captured(2).trimmed();
            // The argument may be bracketed or bare: "Orders.Amount" sums the Amount field of
            // Orders, while "Orders" alone leaves the field empty and counts rows.
            if (arg.startsWith(u'[') && arg.endsWith(u']')) {
                arg = arg.mid(1, arg.size() - 2).trimmed();
            }
            const qsizetype dot = arg.indexOf(u'.');
            acc.table = dot < 0 ? arg : arg.left(dot);
            acc.field = dot < 0 ? QString() : arg.mid(dot + 1);
            acc.pageScope = pageScope;
            s.kind = SegKind::Aggregate;
            s.aggregate = static_cast<int>(accumulators.size());
            accumulators.append(acc);
        } else if (qsizetype dot = s.text.indexOf(u'.'); dot > 0) {
            s.kind = SegKind::Field;
            s.table = s.text.left(dot);
            s.field = s.text.mid(dot + 1);
        } else {
            s.kind = SegKind::Name;
        }
        return s;
    }

    static const QRegularExpression& aggregatePattern() {
        // The greedy (.*) runs up to the last ')', keeping nested parentheses in the argument.
        static const QRegularExpression re(
            QStringLiteral("^(SUM|COUNT|MIN|MAX|AVG)\\s*\\((.*)\\)$"),
            QRegularExpression::CaseInsensitiveOption);
        return re;
    }

    // Misses are cached as nullptr, so an unknown name is asked of the lookup once per
    // preparation; an empty name never reaches the lookup.
    ReportDataSet* dataSet(const QString& name) {
        const QString key = name.toLower();
        auto it = dataSetCache.find(key);
        if (it != dataSetCache.end()) {
            return *it;
        }
        ReportDataSet* ds = dataSets && !name.isEmpty() ? dataSets(name) : nullptr;
        dataSetCache.insert(key, ds);
        return ds;
    }

    // A missing or declining lookup gives a null value.
    QVariant lookupName(const QString& name) {
        QVariant v;
        if (values && values(name, &v)) {
            return v;
        }
        return {};
    }

    QVariant evaluate(const Segment& s) {
        switch (s.kind) {
        case SegKind::Literal:
            return s.text;
        case SegKind::Page:
            return pageNo;
        case SegKind::TotalPages:
            return total;
        case SegKind::Line:
            return lineNo;
        case SegKind::Aggregate:
            return accumulators[s.aggregate].result();
        // When the data set is unknown or lacks the field, the whole text, such as
        // "Orders.Amount", goes to the value lookup instead; a data set past its last row gives
        // null.
        case SegKind::Field: {
            ReportDataSet* ds = dataSet(s.table);
            if (ds && ds->hasField(s.field)) {
                return ds->eof() ? QVariant() : ds->value(s.field);
            }
            return lookupName(s.text);
        }
        case SegKind::Name:
            return lookupName(s.text);
        }
        return {};
    }

    QString substitute(const ReportObject& o) {
        const Template& t = templates[&o];
        QString text;
        for (const Segment& s : t.segments) {
            // Literals are inserted as they are; only expression results go through the object's
            // format.
            text += s.kind == SegKind::Literal ? s.text : formatValue(evaluate(s), o.format);
        }
        // Carriage returns are removed, so values with CRLF line ends are split only at the '\n'
        // later.
        text.remove(u'\r');
        return text;
    }

    QImage decode(const QByteArray& bytes) const {
        if (bytes.isEmpty()) {
            return {};
        }
        // A decoder set by the caller replaces the default decoding entirely.
        return decoder ? decoder(bytes) : kx::imaging::decodePicture(bytes);
    }

    // Cached by the file text as written, failures included, and never cleared by prepare, so each
    // file is read at most once per preparer.
    QImage fileImage(const QString& file) {
        auto it = fileImages.find(file);
        if (it == fileImages.end()) {
            QString path = file;
            // Relative paths are resolved against baseDir when one is set, otherwise against the
            // process's current directory.
            if (QFileInfo(path).isRelative() && !baseDir.isEmpty()) {
                path = QDir(baseDir).filePath(path);
            }
            QFile f(path);
            it = fileImages.insert(file,
                                   f.open(QIODevice::ReadOnly) ? decode(f.readAll()) : QImage());
        }
        return *it;
    }

    // Accepts "[Table.Field]" or "Table.Field"; no table part, an unknown set, a finished set or a
    // missing field give no image.
    QImage fieldImage(const QString& source) {
        QString ref = source.trimmed();
        if (ref.startsWith(u'[') && ref.endsWith(u']')) {
            ref = ref.mid(1, ref.size() - 2);
        }
        const qsizetype dot = ref.indexOf(u'.');
        if (dot <= 0) {
            return {};
        }
        ReportDataSet* ds = dataSet(ref.left(dot));
        const QString field = ref.mid(dot + 1);
        if (!ds || ds->eof() || !ds->hasField(field)) {
            return {};
        }
        return decode(ds->blob(field));
    }

    // Lays one object out with its top at dy + its y; returns its bottom relative to dy.
    double layoutObject(const ReportObject& o, double dy, QList<PreparedItem>* items) {
        PreparedItem it;
        it.kind = o.kind;
        it.rect = o.rect.translated(0, dy);
        it.fill = o.fill;
        it.frame = o.frame;
        it.frameWidth = o.frameWidth;
        it.frameColor = o.frameColor;
        switch (o.kind) {
        case ObjectKind::Text:
            layoutText(o, &it);
            break;
        case ObjectKind::Picture: {
            it.image = o.field.isEmpty() ? fileImage(o.file) : fieldImage(o.field);
            if (!it.image.isNull() && it.image.width() > 0 && it.image.height() > 0) {
                // Fits the image in the box while keeping its aspect ratio, anchored top-left; a
                // 200 × 100 image in a 100 × 100 box gets scale 0.5 and is drawn at 100 × 50.
                const double scale = std::min(it.rect.width() / it.image.width(),
                                              it.rect.height() / it.image.height());
                it.imageRect = QRectF(it.rect.topLeft(),
                                      QSizeF(it.image.width() * scale, it.image.height() * scale));
            }
            break;
        }
        case ObjectKind::Line:
            it.lineWidth = o.lineWidth;
            it.lineColor = o.lineColor;
            break;
        case ObjectKind::Rectangle:
            break;
        }
        items->append(it);
        // The bottom can lie below the designed box when a Grow text made it taller.
        return it.rect.bottom() - dy;
    }

    void layoutText(const ReportObject& o, PreparedItem* it) {
        it->font = o.font;
        it->color = o.color;
        // Only Fixed boxes clip, because FitWidth and Grow resize the box to their text.
        it->clip = o.sizing == Sizing::Fixed;
        QStringList lines = substitute(o).split(u'\n');
        // The wrap width is at least 1 point, even for boxes narrower than their padding.
        const double innerWidth = std::max(1.0, o.rect.width() - 2 * kTextPadX);
        if (o.sizing == Sizing::Grow) {
            QStringList wrapped;
            for (const QString& l : lines) {
                wrapped += measure.wrap(o.font, l, innerWidth);
            }
            lines = wrapped;
        }
        QList<double> widths;
        double widest = 0;
        for (const QString& l : lines) {
            // Lines that are not left-aligned are trimmed before measuring and drawing, so
            // surrounding spaces do not shift them.
            double w = measure.width(o.font, o.align == HAlign::Left ? l : l.trimmed());
            widths.append(w);
            widest = std::max(widest, w);
        }
        const double spacing = measure.lineSpacing(o.font);
        const double content = spacing * static_cast<double>(lines.size());
        QRectF& r = it->rect;
        if (o.sizing == Sizing::FitWidth) {
            r.setWidth(widest + 2 * kTextPadX);
        } else if (o.sizing == Sizing::Grow) {
            // Grow never shrinks the box below its designed height.
            r.setHeight(std::max(r.height(), content + 2 * kTextPadY));
        }
        // Centering ignores the vertical padding: a 40-point box holding two 12-point lines starts
        // its text 8 points down.
        double top = r.top() + kTextPadY;
        if (o.valign == VAlign::Center) {
            top = r.top() + (r.height() - content) / 2;
        } else if (o.valign == VAlign::Bottom) {
            top = r.bottom() - kTextPadY - content;
        }
        const double ascent = measure.ascent(o.font);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            double x = r.left() + kTextPadX;
            if (o.align == HAlign::Right) {
                x = r.right() - kTextPadX - widths[i];
            } else if (o.align == HAlign::Center) {
                x = r.left() + (r.width() - widths[i]) / 2;
            }
            const QString text = o.align == HAlign::Left ? lines[i] : lines[i].trimmed();
            if (!text.isEmpty()) {
                it->lines.append(PreparedLine{
                    text, QPointF(x, top + ascent + spacing * static_cast<double>(i))});
            }
        }
    }

    // The band keeps at least its design height and grows to its lowest object.
    LaidBand layoutBand(const ReportBand& b, double top) {
        LaidBand laid;
        laid.height = b.height;
        for (const ReportObject& o : b.objects) {
            laid.height = std::max(laid.height, layoutObject(o, top, &laid.items));
        }
        return laid;
    }

    // The page's paper, or the printer's for pages that ask for it.
    QSizeF paperSize() const {
        // Paper code 0 uses the printer's paper only when one has been set; otherwise the page's
        // stored size applies.
        return page->paperCode == 0 && printerPaper.isValid() ? printerPaper : page->paperSize;
    }

    void startPage() {
        current = PreparedPage();
        current.paperSize = paperSize();
        current.landscape = page->landscape;
        current.paperCode = page->paperCode;
        // Page numbers run on across all design pages within one pass.
        ++pageNo;
        for (Accumulator& a : accumulators) {
            if (a.pageScope) {
                a.reset();
            }
        }
        y = page->marginTop;
        const ReportBand* footer = page->band(BandKind::PageFooter);
        // The footer is reserved above the bottom margin of the oriented paper: portrait height
        // 792, margin 36 and a 20-point footer give 736.
        footerTop = (page->landscape ? current.paperSize.width() : current.paperSize.height()) -
                    page->marginBottom - (footer ? footer->height : 0);
        if (const ReportBand* header = page->band(BandKind::PageHeader)) {
            LaidBand laid = layoutBand(*header, y);
            current.items += laid.items;
            y += laid.height;
        }
        contentTop = y;
    }

    void finishPage() {
        if (const ReportBand* footer = page->band(BandKind::PageFooter)) {
            // The footer is always placed at footerTop, however much of the page the bands used.
            current.items += layoutBand(*footer, footerTop).items;
        }
        if (!page->objects.isEmpty()) {
            // Objects outside the bands lie under the bands' objects.
            QList<PreparedItem> free;
            for (const ReportObject& o : page->objects) {
                layoutObject(o, 0, &free);
            }
            // Free objects go first in the list, so they are painted beneath the band items.
            current.items = free + current.items;
        }
        out->pages.append(std::move(current));
        current = PreparedPage();
        // Progress is reported after each page; the total is only known during the final pass.
        if (progress && !progress(PrepareProgress{
                            pass, pageNo, pass == PrepareProgress::FinalPass ? total : 0})) {
            cancelled = true;
        }
    }

    // Places a band at the current position, starting a new page when it does
    // not fit; a data row is counted into the aggregates once its page is known.
    void placeBand(const ReportBand& b, ReportDataSet* row) {
        const double oldTop = y;
        LaidBand laid = layoutBand(b, y);
        // A band breaks the page only when something is already below the header, so a band taller
        // than an empty page is placed anyway instead of breaking forever.
        if (y + laid.height > footerTop + kEpsilon && y > contentTop + kEpsilon) {
            // The page being finished ends with the previous row.
            const qint64 keep = lineNo;
            if (row) {
                --lineNo;
            }
            finishPage();
            lineNo = keep;
            if (cancelled) {
                return;
            }
            startPage();
            // Dynamic bands are laid out again to pick up the new page number and the reset page
            // aggregates; static ones are just moved.
            if (dynamicBands.value(&b)) {
                laid = layoutBand(b, y);
            } else {
                shiftItems(&laid.items, y - oldTop);
            }
        }
        // The row joins every accumulator for its data set only after the page is settled, so a
        // page-scope reset cannot drop it; a dynamic band is then laid out again so running totals
        // include this row.
        if (row) {
            for (Accumulator& a : accumulators) {
                if (a.table.compare(row->name(), Qt::CaseInsensitive) == 0) {
                    a.add(*row);
                }
            }
            if (dynamicBands.value(&b)) {
                laid = layoutBand(b, y);
            }
        }
        current.items += laid.items;
        y += laid.height;
    }

    // Prints a data band once per row of its data set, or once without one.
    void runData(const ReportBand& b, const ReportBand* detail) {
        if (b.dataSet.isEmpty()) {
            lineNo = 1;
            placeBand(b, nullptr);
            if (detail && !cancelled) {
                runData(*detail, nullptr);
            }
            return;
        }
        ReportDataSet* ds = dataSet(b.dataSet);
        // A data set the lookup does not know skips the band altogether.
        if (!ds) {
            return;
        }
        qint64 row = 0;
        for (ds->first(); !ds->eof() && !cancelled; ds->next()) {
            lineNo = ++row;
            placeBand(b, ds);
            if (detail && !cancelled) {
                // The detail band runs through its own data set from the first row under each
                // master row; lineNo then returns to the master row's number.
                runData(*detail, nullptr);
                lineNo = row;
            }
        }
    }

    void runPage(const ReportPage& p) {
        page = &p;
        startPage();
        // Pages without bands are laid out in one step and not passed to finishPage, which would
        // add the free objects a second time.
        if (!p.banded()) {
            for (const ReportObject& o : p.objects) {
                layoutObject(o, 0, &current.items);
            }
            // finishPage adds the free objects again for banded pages only.
            out->pages.append(std::move(current));
            current = PreparedPage();
            if (progress && !progress(PrepareProgress{
                                pass, pageNo, pass == PrepareProgress::FinalPass ? total : 0})) {
                cancelled = true;
            }
            return;
        }
        auto once = [&](BandKind kind) {
            if (const ReportBand* b = p.band(kind); b && !cancelled) {
                placeBand(*b, nullptr);
            }
        };
        once(BandKind::ReportTitle);
        once(BandKind::MasterHeader);
        const ReportBand* master = p.band(BandKind::MasterData);
        const ReportBand* detail = p.band(BandKind::DetailData);
        // The master band drives the detail band; without a master, the detail band runs on its
        // own.
        if (master && !cancelled) {
            runData(*master, detail);
        } else if (detail && !cancelled) {
            runData(*detail, nullptr);
        }
        once(BandKind::MasterFooter);
        once(BandKind::ReportSummary);
        if (!cancelled) {
            finishPage();
        }
    }

    // Page number, line number and every accumulator start fresh in each pass, so the final pass
    // repeats the first one exactly.
    bool runPass(PreparedReport* target) {
        out = target;
        target->pages.clear();
        pageNo = 0;
        lineNo = 0;
        for (Accumulator& a : accumulators) {
            a.reset();
        }
        for (const ReportPage& p : report.pages) {
            runPage(p);
            if (cancelled) {
                return false;
            }
        }
        return true;
    }
};

ReportPreparer::ReportPreparer(const Report& report, DataSetLookup dataSets, ValueLookup values)
    : d_(std::make_unique<Impl>(report, std::move(dataSets), std::move(values))) {}

ReportPreparer::~ReportPreparer() = default;

void ReportPreparer::setProgress(ProgressCallback progress) {
    d_->progress = std::move(progress);
}

void ReportPreparer::setBaseDir(const QString& dir) {
    d_->baseDir = dir;
}

// The size is portrait; an invalid size keeps each code-0 page on its own stored paper.
void ReportPreparer::setPrinterPaper(const QSizeF& portraitSize) {
    d_->printerPaper = portraitSize;
}

void ReportPreparer::setImageDecoder(ImageDecoder decoder) {
    d_->decoder = std::move(decoder);
}

bool ReportPreparer::usesTotalPages() const {
    return d_->twoPass;
}

bool ReportPreparer::prepare(PreparedReport* out) {
    Impl& d = *d_;
    out->pages.clear();
    out->preparedAt = QDateTime::currentDateTime();
    d.cancelled = false;
    // Clearing the cache makes every preparation ask the lookup again.
    d.dataSetCache.clear();

    // Data bands move their data sets; put them back afterwards.
    QList<ReportDataSet*> moved;
    // Only named data sets of data bands are saved, each once even when several bands use it.
    for (const ReportPage& p : d.report.pages) {
        for (const ReportBand& b : p.bands) {
            if ((b.kind == BandKind::MasterData || b.kind == BandKind::DetailData) &&
                !b.dataSet.isEmpty()) {
                ReportDataSet* ds = d.dataSet(b.dataSet);
                if (ds && !moved.contains(ds)) {
                    ds->savePosition();
                    moved.append(ds);
                }
            }
        }
    }
    bool ok = true;
    // The first pass fills a throwaway report just to count pages; if it gives 7 pages, TotalPages
    // prints 7 in the final pass.
    if (d.twoPass) {
        PreparedReport first;
        d.pass = PrepareProgress::FirstPass;
        d.total = 0;
        ok = d.runPass(&first);
        if (ok) {
            d.total = first.pageCount();
            d.pass = PrepareProgress::FinalPass;
            ok = d.runPass(out);
        }
    } else {
        d.pass = PrepareProgress::OnePass;
        ok = d.runPass(out);
    }
    // Positions are restored on cancellation too.
    for (ReportDataSet* ds : moved) {
        ds->restorePosition();
    }
    if (!ok) {
        // A cancelled preparation leaves no pages, even from passes that finished.
        out->pages.clear();
    }
    return ok;
}

} // namespace kx::report
