// The data grid over a table of any size, offscreen. Opens table t of a
// database file through a server cursor, shows it in an 800 x 600 grid and
// prints, one "<name> <values...>" line each:
//   open <s>                  record set opened, data set open, exact count known
//   count <rows>              the row count the grid's scroll bar spans
//   first <ms>                the first painted frame
//   frame <median> <p90> <max> ms   paint of one frame after a page down
//   jump <median> <p90> <max> ms    a thumb drag released at a spot, to the
//                                   repainted rows (spots spread over the table)
// kx_grid_bench <db> [frames]
#include "platform/data/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "plugin/controls/KesDBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kx::data;
using namespace kx::dataset;

namespace {

double Ms(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void PrintSpread(const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    };
    std::printf("%s %.3f %.3f %.3f\n", name, at(0.5), at(0.9), v.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kx_grid_bench <db> [frames]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
    const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;")
                            .arg(QString::fromLocal8Bit(argv[1]));
    try {
        Connection conn;
        QElapsedTimer t;
        t.start();
        conn.open(jet);
        DataSet ds;
        ds.OpenWith(std::shared_ptr<RecordSet>(conn.openTable("t", CursorLocation::Server)));
        const int count = ds.RecordCount();
        std::printf("open %.3f\n", Ms(t) / 1000);
        std::printf("count %d\n", count);

        DataSource src(&ds);
        kx::plugin::KesDBGrid grid(nullptr);
        grid.resize(800, 600);
        grid.SetDataSource(&src);
        // Frames are drawn into an image as the screen would get them.
        QImage frame(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const auto paintFrame = [&] { grid.viewport()->render(&frame); };
        t.restart();
        grid.show();
        QApplication::processEvents();
        paintFrame();
        std::printf("first %.3f\n", Ms(t));

        std::vector<double> paint;
        for (int i = 0; i < frames; ++i) {
            ds.MoveBy(grid.VisibleRowCount());
            t.restart();
            paintFrame();
            paint.push_back(Ms(t));
        }
        PrintSpread("frame", paint);

        QScrollBar* vs = grid.verticalScrollBar();
        std::vector<double> jump;
        for (int i = 0; i < frames; ++i) {
            // Spots from the top to the bottom and back, never twice the same.
            const int spot = 1 + int((qint64(i) * 7919 % frames) * qint64(count - 1) / frames);
            t.restart();
            vs->setSliderDown(true);
            vs->setSliderPosition(spot);
            vs->setSliderDown(false);
            paintFrame();
            jump.push_back(Ms(t));
            if (ds.RecNo() != spot) {
                std::fprintf(stderr, "thumb at %d left the grid on record %d\n", spot, ds.RecNo());
                return 1;
            }
        }
        PrintSpread("jump", jump);
        grid.SetDataSource(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
