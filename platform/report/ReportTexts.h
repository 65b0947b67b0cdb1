// The eighteen process-wide texts of the preview and progress windows.
#pragma once

#include <QString>

namespace kx::report {

struct ReportTexts {
    QString title = QStringLiteral("Report Preview");
    QString print = QStringLiteral("Print");
    QString zoom = QStringLiteral("Zoom");
    QString first = QStringLiteral("First");
    QString previous = QStringLiteral("Previous");
    QString next = QStringLiteral("Next");
    QString last = QStringLiteral("Last");
    QString close = QStringLiteral("Close");
    QString fitPage = QStringLiteral("Fit Page");
    QString fitWidth = QStringLiteral("Fit Width");
    QString facingPages = QStringLiteral("Facing Pages");
    QString page = QStringLiteral("Page");
    QString preparingReport = QStringLiteral("Preparing Report");
    QString cancel = QStringLiteral("Cancel");
    QString performingFirstPass = QStringLiteral("Performing First Pass");
    QString performingFinalPass = QStringLiteral("Performing Final Pass");
    QString pageXOfY = QStringLiteral("Page %p of %t");
    QString printingReport = QStringLiteral("Printing Report");

    // Sets the text named like the option of the same name ("Title", "PageXOfY", ...;
    // compared without regard to case). False for names that are not one of the eighteen.
    bool set(const QString& name, const QString& value);
    // "Page %p of %t" with the numbers put in.
    QString pageOf(int page, int total) const;
};

// The texts every later preview and progress window uses.
ReportTexts& reportTexts();

} // namespace kx::report
