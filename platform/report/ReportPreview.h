// The preview window: prepared pages on screen with a toolbar for printing,
// zooming and paging. Texts come from reportTexts().
#pragma once

#include "platform/report/PreparedReport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace kx::report {

struct PreviewZoom {
    enum Mode { Percent, FitPage, FitWidth, FacingPages };
    Mode mode = FitPage; // the whole page
    int percent = 100;   // Percent mode only
    bool operator==(const PreviewZoom&) const = default;
};

// Reads "200%", "150%", "100%", "75%", "50%", "25%", "10%", "FitPage",
// "FitWidth" or "FacingPages" (without regard to case); false otherwise.
bool parsePreviewZoom(const QString& text, PreviewZoom* zoom);

class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The report must outlive the window.
    explicit ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);

    void setZoom(const PreviewZoom& zoom);
    PreviewZoom zoom() const { return zoom_; }
    // Screen scale of the page in percent, as the zoom gives it now.
    double effectiveZoomPercent() const;

    // Shows the page (1-based), clamped to 1..pageCount.
    void setPage(int page);
    int page() const { return page_; }
    int pageCount() const { return report_.pageCount(); }
    // The page label's text, e.g. "Page 2/7".
    QString pageLabelText() const;

    // Called when Print is pressed; without one the button is hidden.
    void setPrintHandler(std::function<void(QWidget* window)> handler);

public slots:
    void firstPage() { setPage(1); }
    void previousPage() { setPage(page_ - 1); }
    void nextPage() { setPage(page_ + 1); }
    void lastPage() { setPage(pageCount()); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateView();

    const PreparedReport& report_;
    PreviewZoom zoom_;
    int page_ = 1;
    std::function<void(QWidget*)> printHandler_;
    QToolButton* print_;
    QToolButton* zoomButton_;
    QLabel* pageLabel_;
    QScrollArea* scroll_;
    PageView* view_;
};

} // namespace kx::report
