// The navigator bar clicked as a user would: which buttons are enabled in
// each state of the data set, and how the glyphs follow the palette. A
// screenshot of the bar in each state goes to KX_TEST_ARTIFACT_DIR.
#include "plugin/controls/KesDBNavigator.h"
#include "tests/plugin/controls/ControlsFixture.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace kx::plugin {
namespace {

using kx::dataset::DataSetState;

class NavigatorStatesTest : public kx::test::ControlsFixture {
protected:
    void SetUp() override {
        ControlsFixture::SetUp();
        saved_ = KesDBNavigator::Confirm();
        KesDBNavigator::Confirm() = [](const QString&, const QString&) { return true; };
    }
    void TearDown() override {
        KesDBNavigator::Confirm() = saved_;
        ControlsFixture::TearDown();
    }
    void Make() {
        nav_ = std::make_unique<KesDBNavigator>(nullptr);
        nav_->resize(300, 30);
        nav_->SetDataSource(&src_);
        nav_->show();
        QApplication::processEvents();
    }
    // One character per button, first to refresh: 1 enabled, 0 disabled.
    std::string Enabled() const {
        std::string s;
        for (int i = 0; i < kNavButtonCount; ++i) {
            s += nav_->Button(NavigateButton(i))->isEnabled() ? '1' : '0';
        }
        return s;
    }
    void Press(NavigateButton b) { QTest::mouseClick(nav_->Button(b), Qt::LeftButton); }
    void Shoot(const QString& state) {
        const QString dir = QStringLiteral(KX_TEST_ARTIFACT_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        QPixmap sharp(nav_->size() * 2);
        sharp.setDevicePixelRatio(2);
        sharp.fill(Qt::transparent);
        nav_->render(&sharp);
        EXPECT_TRUE(sharp.save(QDir(dir).filePath("navigator-" + state + ".png")));
    }
    std::unique_ptr<KesDBNavigator> nav_;
    std::function<bool(const QString&, const QString&)> saved_;
};

// Buttons that would end in an error (saving while browsing, deleting from an
// empty table, moving past an end) are disabled in every state.
TEST_F(NavigatorStatesTest, ButtonsFollowTheDataSetState) {
    Fill(3);
    Make();
    struct Step {
        std::optional<NavigateButton> press; // none: only look
        const char* state;
        DataSetState dsState;
        int recNo;
        const char* enabled; // first prior next last add delete edit save cancel refresh
    } steps[] = {
        {std::nullopt, "first", kx::dataset::dsBrowse, 1, "0011111001"},
        {nbNext, "middle", kx::dataset::dsBrowse, 2, "1111111001"},
        {nbLast, "last", kx::dataset::dsBrowse, 3, "1100111001"},
        {nbPost, "last", kx::dataset::dsBrowse, 3, "1100111001"}, // disabled: nothing happens
        {nbEdit, "edit", kx::dataset::dsEdit, 3, "1100100110"},
        {nbCancel, "last", kx::dataset::dsBrowse, 3, "1100111001"},
        {nbInsert, "insert", kx::dataset::dsInsert, 4, "1111000110"},
        {nbCancel, "last", kx::dataset::dsBrowse, 3, "1100111001"},
        {nbFirst, "first", kx::dataset::dsBrowse, 1, "0011111001"},
        {nbDelete, "first", kx::dataset::dsBrowse, 1, "0011111001"},
        {nbDelete, "single", kx::dataset::dsBrowse, 1, "0000111001"},
        {nbDelete, "empty", kx::dataset::dsBrowse, 0, "0000100001"},
        {nbDelete, "empty", kx::dataset::dsBrowse, 0, "0000100001"}, // disabled
        {nbInsert, "insert-empty", kx::dataset::dsInsert, 1, "0000000110"},
    };
    QSet<QString> shot;
    for (const Step& s : steps) {
        if (s.press) {
            Press(*s.press);
        }
        const std::string where =
            std::string(s.state) + " after button " + std::to_string(s.press ? int(*s.press) : -1);
        EXPECT_EQ(ds_.State(), s.dsState) << where;
        EXPECT_EQ(ds_.RecNo(), s.recNo) << where;
        EXPECT_EQ(Enabled(), s.enabled) << where;
        if (!shot.contains(s.state)) {
            shot.insert(s.state);
            Shoot(s.state);
        }
    }
}

TEST_F(NavigatorStatesTest, ClosedOrMissingDataSetDisablesEveryButton) {
    Fill(2);
    Make();
    EXPECT_EQ(Enabled(), "0011111001");
    ds_.Close();
    EXPECT_EQ(Enabled(), "0000000000");
    ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(conn_.openTable("T")));
    ds_.SetRecNo(2);
    EXPECT_EQ(Enabled(), "1100111001");
    nav_->SetDataSource(nullptr);
    EXPECT_EQ(Enabled(), "0000000000");
}

// Pixels of exactly the colour in the button's image.
int CountColour(const QImage& image, QColor colour) {
    int n = 0;
    const QRgb want = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += (image.pixel(x, y) & 0xffffff) == (want & 0xffffff);
        }
    }
    return n;
}

// Each glyph is drawn in the palette's button text colour, and in its
// disabled colour when the button is disabled.
TEST_F(NavigatorStatesTest, GlyphsTakeThePaletteColourOfTheirState) {
    Fill(2);
    Make();
    QPalette palette = nav_->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(200, 0, 0));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(200, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 200));
    nav_->setPalette(palette);
    for (int i = 0; i < kNavButtonCount; ++i) {
        NavigatorButton* b = nav_->Button(NavigateButton(i));
        const QImage image = b->grab().toImage();
        const int red = CountColour(image, QColor(200, 0, 0));
        const int blue = CountColour(image, QColor(0, 0, 200));
        if (b->isEnabled()) {
            EXPECT_GE(red, 6) << i;
            EXPECT_EQ(blue, 0) << i;
        } else {
            EXPECT_GE(blue, 6) << i;
            EXPECT_EQ(red, 0) << i;
        }
    }
}

} // namespace
} // namespace kx::plugin
