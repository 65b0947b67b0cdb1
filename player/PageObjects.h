// The page objects of a publication as widgets: push buttons (3), pictures
// (4), lines (7), rich texts (8), text entries (9) and drop-down lists (11).
#pragma once

#include "player/EditMask.h"
#include "player/PubScript.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QWidget>

namespace kx::player {

class Variables;

// What page objects need from the player.
class PageEnvironment {
public:
    virtual ~PageEnvironment() = default;
    virtual Variables& variables() = 0;
    // The file for an item name or a plain path; empty when there is none.
    virtual QString resolveFile(const QString& nameOrPath) = 0;
    // A decoded picture, cached by path; null when unreadable.
    virtual QImage image(const QString& path) = 0;
    // Runs an object's action script; where names it in messages.
    virtual void runObjectScript(const QString& script, const QString& where) = 0;
    // The publication's default font (CustomFontName, CustomFontSize).
    virtual QFont defaultFont() const = 0;
};

// A Windows colour value (red in the low byte, palette flag in the high
// byte, system colours negative); invalid for "none".
QColor windowsColor(int value, const QColor& fallback = QColor());
// The font of an object's Font, FontSize (points) and FontStyle keys.
QFont objectFont(const PubKeys& keys, const QFont& fallback);

// Widgets that may hold a plug-in's table window as a child window.
class HostingObject : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Sends message 1274 with lParam to every child window (the table windows).
    void notifyChildWindows(intptr_t lParam);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A click runs the object's ObjAction, when it has one.
    void mouseReleaseEvent(class QMouseEvent* e) override;
    void setAction(PageEnvironment* env, const PubObject& object);
    // Fill and frame from the object's keys.
    void paintFrame(class QPainter& p, bool withFill = true) const;
    PubKeys keys_;

private:
    PageEnvironment* actionEnv_ = nullptr;
    QString action_;
    QString where_;
};

class PictureObject : public HostingObject {
    Q_OBJECT
public:
    PictureObject(const PubObject& object, PageEnvironment& env, QWidget* parent);
    // The file shown now (empty when none).
    QString currentFile() const { return file_; }
    bool hasPicture() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void reload();
    PageEnvironment& env_;
    QSet<QString> watched_;
    QString file_;
    QImage image_;
};

class LineObject : public HostingObject {
    Q_OBJECT
public:
    LineObject(const PubObject& object, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPoint from_, to_;
};

class TextObject : public HostingObject {
    Q_OBJECT
public:
    TextObject(const PubObject& object, PageEnvironment& env, QWidget* parent);
    // The text as shown, without markup.
    QString plainText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    PageEnvironment& env_;
    class QTextDocument* doc_;
    QColor textColor_;
    int hMargin_ = 0;
    int vMargin_ = 0;
    QString source_;
    QSet<QString> watched_;
};

class ButtonObject : public QPushButton {
    Q_OBJECT
public:
    ButtonObject(const PubObject& object, PageEnvironment& env, QWidget* parent);
};

class EntryObject : public QLineEdit {
    Q_OBJECT
public:
    EntryObject(const PubObject& object, PageEnvironment& env, QWidget* parent);
    QString variableName() const { return varName_; }

private:
    void pull();
    void push();
    PageEnvironment& env_;
    QString varName_;
    QString varKey_;
    EditMask mask_;
    bool pulling_ = false;
};

class ListObject : public QComboBox {
    Q_OBJECT
public:
    ListObject(const PubObject& object, PageEnvironment& env, QWidget* parent);

private:
    void pull();
    void push(int index);
    PageEnvironment& env_;
    QString varName_;
    QString varKey_;
    bool byNumber_ = false;
};

// Creates the widget of an object; nullptr for an object type the player
// does not show (*error then says which).
QWidget* createPageObject(const PubObject& object, PageEnvironment& env, QWidget* parent,
                          QString* error);

} // namespace kx::player
