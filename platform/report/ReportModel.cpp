/*
 * Implements the model's helpers: a page's oriented size and band lookup, conversion of a paper
 * code to a portrait size in points, and the mapping between BandKind values and the names used in
 * report sources.
 */
#include "platform/report/ReportModel.h"

#include <array>

namespace kx::report {

QSizeF ReportPage::orientedSize() const {
    return landscape ? QSizeF(paperSize.height(), paperSize.width()) : paperSize;
}

// Only the first band of a kind is ever found; later bands of the same kind are skipped.
const ReportBand* ReportPage::band(BandKind kind) const {
    for (const ReportBand& b : bands) {
        if (b.kind == kind) {
            return &b;
        }
    }
    return nullptr;
}

namespace {

struct Paper {
    int code;
    int width, height; // tenths of a millimetre, portrait
};

// The common Windows paper codes.
constexpr std::array kPapers = {
    Paper{1, 2159, 2794},  Paper{2, 2159, 2794},  Paper{3, 2794, 4318},  Paper{4, 4318, 2794},
    Paper{5, 2159, 3556},  Paper{6, 1397, 2159},  Paper{7, 1842, 2667},  Paper{8, 2970, 4200},
    Paper{9, 2100, 2970},  Paper{10, 2100, 2970}, Paper{11, 1480, 2100}, Paper{12, 2500, 3540},
    Paper{13, 1820, 2570}, Paper{14, 2159, 3302}, Paper{15, 2150, 2750}, Paper{16, 2540, 3556},
    Paper{17, 2794, 4318}, Paper{18, 2159, 2794}, Paper{19, 984, 2254},  Paper{20, 1048, 2413},
    Paper{21, 1143, 2635}, Paper{22, 1207, 2794}, Paper{23, 1270, 2921}, Paper{27, 1100, 2200},
    Paper{28, 1620, 2290}, Paper{29, 3240, 4580}, Paper{30, 2290, 3240}, Paper{31, 1140, 1620},
    Paper{34, 1760, 2500}, Paper{37, 984, 1905},
};

// The order must match the BandKind enumerators, because both conversions index this table by
// position.
constexpr std::array kBandNames = {"ReportTitle", "PageHeader",   "MasterHeader", "MasterData",
                                   "DetailData",  "MasterFooter", "PageFooter",   "ReportSummary"};

} // namespace

QSizeF paperSizeForCode(int code) {
    for (const Paper& p : kPapers) {
        if (p.code == code) {
            // Rounded to a hundredth of a point so that Letter is exactly 612 x 792.
            auto pt = [](int tenths) { return qRound(tenths * 72.0 / 254.0 * 100) / 100.0; };
            return {pt(p.width), pt(p.height)};
        }
    }
    // Codes not in the table, such as 0 or 256, give an invalid size.
    return {};
}

QString bandKindName(BandKind kind) {
    // kind must be one of the eight enumerators, since it is used directly as an index.
    return QString::fromLatin1(kBandNames[static_cast<size_t>(kind)]);
}

bool bandKindFromName(const QString& name, BandKind* kind) {
    for (size_t i = 0; i < kBandNames.size(); ++i) {
        // The match ignores case, so "masterdata" works; *kind is left unchanged when nothing
        // matches.
        if (name.compare(QLatin1String(kBandNames[i]), Qt::CaseInsensitive) == 0) {
            *kind = static_cast<BandKind>(i);
            return true;
        }
    }
    return false;
}

} // namespace kx::report
