// Picture cells of the grid: every supported picture type stored in a BLOB
// shows in its cell, centred, whatever the BLOB's tag says or lacks; a
// damaged picture leaves its cell empty.
#include "plugin/base/BlobTag.h"
#include "tests/platform/imaging/PictureFixtures.h"
#include "tests/plugin/controls/GridFixture.h"

namespace kx::plugin {

namespace {

class GridPictures : public GridTest {
protected:
    // One row per stored picture, each cell 80 x 40 pixels.
    void Show(const QList<QByteArray>& blobs) {
        Make(int(blobs.size()));
        ds_.First();
        for (const QByteArray& blob : blobs) {
            ds_.Edit();
            ds_.FieldByName("Pic")->SetAsBytes(blob);
            ds_.Post();
            ds_.Next();
        }
        ds_.First();
        grid_->SetRowsHeight(40);
        for (GridColumn& column : grid_->Columns()) {
            column.width = 80;
        }
        grid_->ApplyColumns();
        grid_->resize(700, 400);
        grid_->Color = Qt::white;
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(GridPictures, EveryTypeShowsInItsCellTaggedOrNot) {
    for (const auto& f : kx::test::pictureFixtures()) {
        SCOPED_TRACE(f.file);
        const QByteArray bytes = kx::test::pictureBytes(f.file, QStringLiteral(KX_TEST_PICTURES));
        ASSERT_FALSE(bytes.isEmpty());
        // As stored from a file named with another type, with none, and cut short.
        Show({bytes + BlobFileTag("dat"), bytes, bytes.left(bytes.size() / 2)});
        const QImage shot = Shot();
        const int pic = Column("Pic");
        ASSERT_GE(pic, 0);
        for (int row = 0; row < 2; ++row) {
            const QPoint centre = grid_->CellRect(pic, row).center();
            // Quadrant middles of a square picture centred in the cell, at
            // least 16 pixels a side: four pixels off the centre each way.
            for (int q = 0; q < 4; ++q) {
                const QPoint at = centre + QPoint(q % 2 ? 4 : -4, q / 2 ? 4 : -4);
                const QColor seen = shot.pixelColor(at);
                EXPECT_LE(kx::test::colourDistance(seen, kx::test::quadrantColours()[q]),
                          f.tolerance)
                    << "row " << row << ", quadrant " << q << ": " << seen.name().toStdString();
            }
        }
        const QPoint damaged = grid_->CellRect(pic, 2).center();
        EXPECT_EQ(shot.pixelColor(damaged + QPoint(-4, -4)), QColor(Qt::white));
        ds_.Close();
    }
}

} // namespace kx::plugin
