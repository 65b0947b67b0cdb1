// One page of the publication: its background (colour, gradient or
// wallpaper) and its objects, with the master page's objects beneath.
#pragma once

#include "player/PageObjects.h"
#include "player/PubScript.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace kx::player {

class PageWidget : public QWidget {
    Q_OBJECT
public:
    // Builds the objects; objects the player cannot show are left out and
    // described in *warnings.
    PageWidget(const PubPage& page, const PubPage& master, PageEnvironment& env, QSize size,
               QWidget* parent, QStringList* warnings);

    QString pageName() const { return name_; }
    // The object of that name (letter case ignored), or nullptr.
    QWidget* object(const QString& name) const;
    // Tells the table windows held by the page's objects to settle their edits.
    void leave();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    PubKeys keys_;
    QImage wallpaper_;
    QList<QWidget*> objects_;
};

} // namespace kx::player
