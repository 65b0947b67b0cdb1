/*
 * Runs a publication: opens its item store, parses RUNTIME.PUB, builds a main window with a stack
 * of pages and a menu bar, and loads an optional plug-in. All scripts are checked before any runs,
 * then StartupAction runs and the first page opens. Player serves three roles. As ScriptHost it
 * handles page changes, dialogs and batch-only commands. As HostServices it answers the plug-in's
 * callbacks. As PageEnvironment it resolves items and caches pictures for pages. In batch mode,
 * dialogs take their answers from a queue filled by Answer commands. close() tears everything down
 * in a fixed order, and requestExit defers it until no script is on the stack.
 */
#include "player/Player.h"

#include "platform/host/WorkingWindow.h"
#include "platform/imaging/Picture.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace kx::player {

namespace {

// One clock per process, shared by markProcessStart and every Player. The time to the first page
// is measured from its start.
QElapsedTimer& processClock() {
    static QElapsedTimer clock;
    return clock;
}

// Each line is flushed at once, so it is written even when the process ends right after.
void writeStderr(const QString& line) {
    const QByteArray bytes = (line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString where(int line, const QString& what) {
    return QStringLiteral("RUNTIME.PUB line %1 (%2)").arg(line).arg(what);
}

// "Graphics Files|*.bmp;*.gif" -> "Graphics Files (*.bmp *.gif)", pairs in order.
QStringList nameFilters(const QString& filter) {
    // Parts are taken in label/pattern pairs, and an unpaired last part is dropped:
    // "All|*.*|Pictures" gives only "All (*.*)". A filter without any '|' is used whole, and an
    // empty one gives an empty list.
    const QStringList parts = filter.split('|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out.append(QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.trimmed()));
    }
    if (out.isEmpty() && !filter.trimmed().isEmpty()) {
        out.append(filter.trimmed());
    }
    return out;
}

} // namespace

// Can be called before any Player exists, so that the timing covers start-up work done earlier.
void Player::markProcessStart() {
    processClock().start();
}

Player::Player(PlayerOptions options)
    : options_(std::move(options)), runner_(*this, vars_, script_) {
    // An earlier markProcessStart is kept; the clock starts here only if nobody started it.
    if (!processClock().isValid()) {
        processClock().start();
    }
}

// close() returns at once when already closed, so an explicit close before destruction is
// harmless.
Player::~Player() {
    close();
}

// Header texts use '|' for line breaks. A missing or empty key gives the fallback, for example
// "OK" for L_OK.
QString Player::text(const char* key, const char* fallback) const {
    const QString v = script_.header().value(QLatin1String(key));
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString(v).replace('|', '\n');
}

// Gives a null pixmap when the key is missing, the item cannot be resolved, or the picture cannot
// be decoded; callers then use a standard icon.
QPixmap Player::boxImage(const char* key) {
    const QString name = script_.header().value(QLatin1String(key)).trimmed();
    if (name.isEmpty()) {
        return {};
    }
    const QString file = resolveFile(name);
    return file.isEmpty() ? QPixmap() : QPixmap::fromImage(image(file));
}

// Nobody could answer an error dialog in batch mode or without a screen.
bool Player::dialogsForErrors() const {
    return !batch() && options_.errorDialogs && QGuiApplication::platformName() != "offscreen";
}

// Always returns false, so start() can end with "return fail(...)".
bool Player::fail(const QString& message) {
    errors_.append(message);
    writeStderr(QStringLiteral("KXPlay5: ") + message);
    if (dialogsForErrors()) {
        QMessageBox::critical(nullptr, QStringLiteral("KXPlay5"), message);
    }
    return false;
}

bool Player::start() {
    QString error;
    // Each step below stops start() at the first failure, reporting that step's error text.
    store_ = ItemStore::open(options_.publication, &error);
    if (!store_) {
        return fail(error);
    }
    QByteArray bytes;
    // The parse runs only when reading succeeded, so error holds the message of whichever step
    // failed.
    if (!store_->readScript(&bytes, &error) || !script_.parse(bytes, &error)) {
        return fail(error);
    }
    const PubKeys& h = script_.header();

    // These variables are set before any script runs, so StartupAction can use them. DateLong is
    // computed on each read, so it follows the current date.
    vars_.set("PubDir", store_->publicationFolder());
    vars_.set("PubVersion", h.value("PubVersion"));
    vars_.setComputed("DateLong", [] {
        return QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    });

    defaultFont_ = QApplication::font();
    if (!h.value("CustomFontName").trimmed().isEmpty()) {
        defaultFont_.setFamily(h.value("CustomFontName").trimmed());
    }
    if (h.intValue("CustomFontSize", 0) > 0) {
        // Points are converted to pixels at 96 per inch: size 12 becomes 16 pixels, size 10
        // becomes qRound(13.33) = 13.
        defaultFont_.setPixelSize(qRound(h.intValue("CustomFontSize") * 96.0 / 72.0));
    }

    window_ = new QMainWindow;
    // The window is kept alive on close because close() deletes it itself, after the event filter
    // has turned the Close event into an exit request.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setWindowTitle(h.value("Title", QStringLiteral("KXPlay5")));
    stack_ = new QStackedWidget(window_);
    // A zero or negative screen size is raised to 1 pixel.
    const QSize size(qMax(1, h.intValue("ScreenWidth", 800)),
                     qMax(1, h.intValue("ScreenHeight", 600)));
    stack_->setFixedSize(size);
    window_->setCentralWidget(stack_);
    window_->installEventFilter(this);

    // A plug-in named in the options replaces the publication's own. A package must hold one,
    // while a publication without a package may run with no plug-in.
    QString pluginFile = options_.plugin;
    if (pluginFile.isEmpty()) {
        pluginFile = store_->pluginPath(&error);
        if (!error.isEmpty()) {
            return fail(error);
        }
        if (pluginFile.isEmpty() && store_->isPackage()) {
            return fail(QStringLiteral("The package %1 holds no plug-in item.")
                            .arg(QDir::toNativeSeparators(options_.publication)));
        }
    }
    if (!pluginFile.isEmpty()) {
        // The plug-in gets the main window's native handle, and the runner sees the plug-in only
        // after it has loaded.
        if (!plugin_.load(pluginFile, this, static_cast<uintptr_t>(window_->winId()), &error)) {
            return fail(error);
        }
        runner_.setPlugin(&plugin_);
    }

    // Every script is checked before StartupAction runs, so an error anywhere stops the start
    // before any command has effect.
    const Status checked = checkScripts();
    if (!checked.ok) {
        return fail(checked.message);
    }
    buildMenu(nullptr, script_.menu());
    window_->adjustSize();

    plugin_.message(KX_MESSAGE_RESET_ERROR_DISPLAY);
    runner_.setStopOnActionError(batch());

    const QStringList startup = scriptLines(h.value("StartupAction"));
    // A failing StartupAction ends the start in batch mode; otherwise it is reported and the first
    // page still opens. An exit request schedules the exit and skips showing any page.
    Status s = runner_.run(startup, where(h.line("StartupAction"), "StartupAction"));
    if (!s.ok) {
        if (batch()) {
            return fail(s.message);
        }
        handleTopStatus(s);
    } else if (s.exitRequested) {
        requestExit(0);
        return true;
    }
    // The first page opens through gotoPage, so its PgEnterAction runs; with no current page yet,
    // no exit action runs.
    s = gotoPage(script_.pages().first().name);
    if (!s.ok) {
        if (batch()) {
            return fail(s.message);
        }
        handleTopStatus(s);
    }
    window_->show();
    // The filter goes on the page after show(), so its first paint is noted by eventFilter.
    if (current_) {
        current_->installEventFilter(this);
    }
    // Let the window be exposed and painted; the filter above notes the paint.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (firstPageMs_ < 0 && current_ && current_->isVisible()) {
        notePageShown(); // platforms without a screen may not paint at all
    }
    return true;
}

Status Player::checkScripts() const {
    const PubKeys& h = script_.header();
    // A missing key counts as success. Checks run in this order: StartupAction, menus depth first,
    // then the master page followed by each page (enter action, exit action, objects), then
    // subroutines. Only the first failure is returned, and the s.ok guards skip everything after
    // it.
    auto check = [this](const PubKeys& keys, const char* key, const QString& what) -> Status {
        if (!keys.has(QLatin1String(key))) {
            return {};
        }
        return runner_.check(scriptLines(keys.value(QLatin1String(key))),
                             where(keys.line(QLatin1String(key)), what));
    };
    Status s = check(h, "StartupAction", "StartupAction");
    // A std::function is used so the lambda can call itself for submenus.
    std::function<Status(const QList<PubMenuEntry>&)> menus = [&](const QList<PubMenuEntry>& list) {
        for (const PubMenuEntry& e : list) {
            Status m = check(e.keys, "MenuAction", "menu " + e.name());
            if (!m.ok) {
                return m;
            }
            m = menus(e.children);
            if (!m.ok) {
                return m;
            }
        }
        return Status{};
    };
    if (s.ok) {
        s = menus(script_.menu());
    }
    QList<const PubPage*> pages{&script_.masterPage()};
    for (const PubPage& p : script_.pages()) {
        pages.append(&p);
    }
    for (const PubPage* p : pages) {
        for (const char* key : {"PgEnterAction", "PgExitAction"}) {
            if (s.ok) {
                s = check(p->keys, key, QStringLiteral("%1 of page %2").arg(key, p->name));
            }
        }
        for (const PubObject& o : p->objects) {
            if (s.ok) {
                s = check(o.keys, "ObjAction", "object " + o.name());
            }
        }
    }
    for (const PubSubroutine& sub : script_.subroutines()) {
        if (s.ok) {
            s = check(sub.keys, "SubAction", "subroutine " + sub.name);
        }
    }
    return s;
}

// Every top-level entry becomes a menu-bar menu, even without children. A nested entry becomes a
// submenu only when it has children, and a label of "-" becomes a separator. Any other entry runs
// its MenuAction through runObjectScript, which ignores triggers after close or exit.
void Player::buildMenu(QMenu* parent, const QList<PubMenuEntry>& entries) {
    for (const PubMenuEntry& e : entries) {
        const QString label = e.keys.value("MenuText");
        QAction* action = nullptr;
        if (!parent || !e.children.isEmpty()) {
            QMenu* menu = parent ? parent->addMenu(label) : window_->menuBar()->addMenu(label);
            menu->setObjectName(e.name());
            action = menu->menuAction();
            buildMenu(menu, e.children);
        } else if (label.trimmed() == "-") {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(label);
            const QString script = e.keys.value("MenuAction");
            const QString w = where(e.keys.line("MenuAction"), "menu " + e.name());
            // The script and its location are captured when the menu is built.
            connect(action, &QAction::triggered, this,
                    [this, script, w] { runObjectScript(script, w); });
        }
        action->setObjectName(e.name());
        // MenuState: 1 enabled, 2 visible.
        const int state = e.keys.intValue("MenuState", 3);
        action->setEnabled(state & 1);
        action->setVisible(state & 2);
        if (!e.name().isEmpty()) {
            // Keys are lowercased so that menuAction can find them without regard to letter case;
            // entries without a name are left out.
            menu_.insert(e.name().toLower(), action);
        }
    }
}

QAction* Player::menuAction(const QString& name) const {
    return menu_.value(name.trimmed().toLower(), nullptr);
}

int Player::runBatch() {
    QFile f(options_.batchFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(QStringLiteral("The batch file %1 cannot be read: %2")
                 .arg(options_.batchFile, f.errorString()));
        close();
        return 1;
    }
    // Lines ending in '\r' are trimmed so files with CRLF line ends parse the same as LF files.
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (QString& l : lines) {
        if (l.endsWith('\r')) {
            l.chop(1);
        }
    }
    // Nobody answers a window that waits for the user (a plug-in's preview or
    // message box): close it and fail the run instead of waiting for ever.
    QTimer watchdog;
    // The check runs every 300 ms. Only the first such failure is kept in pending_, until
    // takePendingFailure collects it.
    watchdog.setInterval(300);
    connect(&watchdog, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || host::isWorkingWindow(modal)) {
            return; // a report's progress closes by itself, however long it takes
        }
        const Status s = Status::failure(
            QStringLiteral("the window \"%1\" waited for an answer in batch mode and was closed")
                .arg(modal->windowTitle()));
        if (pending_.ok) {
            pending_ = s;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    });
    watchdog.start();
    const Status s =
        runner_.run(lines, QStringLiteral("batch file %1").arg(options_.batchFile), true, "line");
    watchdog.stop();
    int code = 0;
    if (!s.ok) {
        errors_.append(s.message);
        // Action errors are written as they stand, and other errors get the program prefix. The
        // exit code is 1 on any failure and 0 otherwise.
        writeStderr(s.actionError ? s.message : QStringLiteral("KXPlay5: ") + s.message);
        code = 1;
    }
    close();
    return code;
}

void Player::close() {
    // Runs only once. The current page leaves first so that its table windows settle while the
    // plug-in is still loaded. Page and menu lookups are cleared before the window and its
    // children are deleted, and the store goes last.
    if (closed_) {
        return;
    }
    closed_ = true;
    if (current_) {
        current_->leave();
    }
    plugin_.closeAll();
    current_ = nullptr;
    pages_.clear();
    menu_.clear();
    if (window_) {
        // Its children's removal is announced to it while it is half destroyed.
        window_->removeEventFilter(this);
    }
    delete window_.data(); // before the plug-in's code goes away
    plugin_.unload();
    store_.reset(); // removes the extracted items
}

bool Player::eventFilter(QObject* watched, QEvent* event) {
    // The Close event is not consumed, so the window still closes while the exit is scheduled.
    if (event->type() == QEvent::Close && watched == window_) {
        requestExit(0);
        return false;
    }
    // Only the first paint of the current page is timed, because firstPageMs_ stops being negative
    // after it.
    if (event->type() == QEvent::Paint && firstPageMs_ < 0 && watched == current_) {
        notePageShown();
    }
    return QObject::eventFilter(watched, event);
}

void Player::notePageShown() {
    firstPageMs_ = processClock().elapsed();
    if (options_.timing) {
        writeStderr(QStringLiteral("KXPlay5: first page shown after %1 ms").arg(firstPageMs_));
    }
}

// Like fail(), but the dialog is parented to the main window and uses the publication's own title,
// button text and icon.
void Player::reportError(const QString& message) {
    errors_.append(message);
    writeStderr(QStringLiteral("KXPlay5: ") + message);
    if (dialogsForErrors()) {
        QMessageBox box(window_);
        box.setWindowTitle(text("L_ERRORTITLE", "Error"));
        box.setText(message);
        const QPixmap icon = boxImage("AlertBoxImage");
        if (icon.isNull()) {
            box.setIcon(QMessageBox::Critical);
        } else {
            box.setIconPixmap(icon);
        }
        box.addButton(text("L_OK", "OK"), QMessageBox::AcceptRole);
        box.exec();
    }
}

void Player::handleTopStatus(const Status& status) {
    if (!status.ok) {
        // Failures flagged as action errors are not reported here.
        if (!status.actionError) {
            reportError(status.message);
        }
    } else if (status.exitRequested) {
        requestExit(0);
    }
}

void Player::requestExit(int code) {
    // Only the first request counts; its code is the one emitted.
    if (exiting_) {
        return;
    }
    exiting_ = true;
    // Later, so that no script, dialog or plug-in call is on the stack.
    QTimer::singleShot(0, this, [this, code] {
        close();
        emit finished(code);
    });
}

void Player::runObjectScript(const QString& script, const QString& w) {
    // After close or once an exit is pending, clicks and menu triggers do nothing.
    if (closed_ || exiting_) {
        return;
    }
    handleTopStatus(runner_.run(scriptLines(script), w));
}

Status Player::runLine(const QString& line) {
    const Status s = runner_.runLine(line, QStringLiteral("command %1").arg(line));
    handleTopStatus(s);
    return s;
}

// ---- ScriptHost

Status Player::gotoPage(const QString& name) {
    // An unknown name fails before the current page is touched. A failing or exiting PgExitAction
    // also stops the change, leaving the old page shown.
    const PubPage* page = script_.page(name);
    if (!page) {
        return Status::failure(QStringLiteral("There is no page named \"%1\"").arg(name));
    }
    if (current_) {
        const PubPage* old = script_.page(current_->pageName());
        if (old && old->keys.has("PgExitAction")) {
            Status s = runner_.run(
                scriptLines(old->keys.value("PgExitAction")),
                where(old->keys.line("PgExitAction"), "PgExitAction of page " + old->name));
            if (!s.ok || s.exitRequested) {
                return s;
            }
        }
        current_->leave();
    }
    // Pages are built on their first visit and cached under their lowercase name. Warnings about
    // objects left out go only to stderr.
    PageWidget* w = pages_.value(page->name.toLower());
    if (!w) {
        QStringList warnings;
        w = new PageWidget(*page, script_.masterPage(), *this, stack_->size(), stack_, &warnings);
        for (const QString& warning : warnings) {
            writeStderr(QStringLiteral("KXPlay5: ") + warning);
        }
        stack_->addWidget(w);
        pages_.insert(page->name.toLower(), w);
    }
    stack_->setCurrentWidget(w);
    current_ = w;
    // The widget after the page in the focus chain may lie outside it, so focus moves only to one
    // of the page's own children.
    if (QWidget* first = w->nextInFocusChain(); first && first != w && w->isAncestorOf(first)) {
        first->setFocus();
    }
    if (page->keys.has("PgEnterAction")) {
        return runner_.run(
            scriptLines(page->keys.value("PgEnterAction")),
            where(page->keys.line("PgEnterAction"), "PgEnterAction of page " + page->name));
    }
    return {};
}

// In batch mode the answer is either a button number or a label. With buttons "Yes|No|Cancel",
// "no" gives 2 and an unknown label gives 0. When labels repeat, the last match wins, because the
// loop does not stop at the first.
Status Player::messageBox(const QString& title, const QString& body, const QString& buttons,
                          int* pressed) {
    const QStringList labels = buttons.split('|');
    if (batch()) {
        if (answers_.isEmpty()) {
            return Status::failure(
                QStringLiteral("MessageBox \"%1\" needs an answer (Answer before it)").arg(title));
        }
        const QString a = answers_.takeFirst().trimmed();
        bool isNumber = false;
        *pressed = a.toInt(&isNumber);
        if (!isNumber) {
            *pressed = 0;
            for (qsizetype i = 0; i < labels.size(); ++i) {
                if (labels[i].trimmed().compare(a, Qt::CaseInsensitive) == 0) {
                    *pressed = static_cast<int>(i + 1);
                }
            }
        }
        return {};
    }
    QMessageBox box(window_);
    box.setWindowTitle(title);
    box.setText(QString(body).replace('|', '\n'));
    const QPixmap icon = boxImage("MsgBoxImage");
    if (icon.isNull()) {
        box.setIcon(QMessageBox::Question);
    } else {
        box.setIconPixmap(icon);
    }
    QList<QAbstractButton*> added;
    for (const QString& l : labels) {
        added.append(box.addButton(l.trimmed(), QMessageBox::ActionRole));
    }
    // The last button answers Escape and the first is the default. The result is the clicked
    // button's 1-based index, and 0 when no button was clicked.
    box.setEscapeButton(added.last());
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    box.exec();
    *pressed = static_cast<int>(added.indexOf(box.clickedButton()) + 1);
    return {};
}

Status Player::fileOpenBox(const QString& title, const QString& filter, const QString& folder,
                           const QString& fileName, QString* chosen) {
    if (batch()) {
        if (answers_.isEmpty()) {
            return Status::failure(
                QStringLiteral("FileOpenBox \"%1\" needs an answer (Answer before it)").arg(title));
        }
        // An empty answer means the box was cancelled. A relative path is made absolute from the
        // current working directory.
        const QString a = answers_.takeFirst();
        *chosen = a.isEmpty() ? QString() : QFileInfo(a).absoluteFilePath();
        return {};
    }
    QFileDialog dialog(window_, title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = nameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
    }
    if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }
    // The result is cleared first, so a cancelled dialog leaves it empty.
    chosen->clear();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        *chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    }
    return {};
}

Status Player::setMenuItemVisible(const QString& name, bool visible) {
    QAction* a = menuAction(name);
    if (!a) {
        return Status::failure(QStringLiteral("There is no menu item named \"%1\"").arg(name));
    }
    a->setVisible(visible);
    return {};
}

// Only web and mail addresses are opened: a script must not start programs.
Status Player::internetLink(const QString& address) {
    QString a = address.trimmed();
    QUrl url(a);
    if (url.scheme().isEmpty()) {
        url = QUrl(QStringLiteral("http://") + a);
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) {
        return Status::failure(
            QStringLiteral("InternetLink opens only web and mail addresses, not \"%1\"").arg(a));
    }
    // Without a screen the link counts as opened.
    if (batch() || QGuiApplication::platformName() == "offscreen") {
        return {}; // no browser without a screen
    }
    // A browser that cannot be started is reported, but the command still succeeds.
    if (!QDesktopServices::openUrl(url)) {
        reportError(text("L_INTERNETERROR", "Unable to locate Internet Browser software."));
    }
    return {};
}

Status Player::exitPublication(const QString& title, const QString& body, bool ask, bool* closing) {
    *closing = true;
    if (batch()) {
        if (ask && !answers_.isEmpty()) {
            const QString a = answers_.takeFirst().trimmed();
            *closing = a == "1" || a.compare("Yes", Qt::CaseInsensitive) == 0 ||
                       a.compare(text("L_YES", "Yes"), Qt::CaseInsensitive) == 0;
        }
        return {};
    }
    if (ask) {
        QMessageBox box(window_);
        box.setWindowTitle(title);
        box.setText(QString(body).replace('|', '\n'));
        const QPixmap icon = boxImage("ExitBoxImage");
        if (icon.isNull()) {
            box.setIcon(QMessageBox::Question);
        } else {
            box.setIconPixmap(icon);
        }
        QAbstractButton* yes = box.addButton(text("L_YES", "Yes"), QMessageBox::YesRole);
        QAbstractButton* no = box.addButton(text("L_NO", "No"), QMessageBox::NoRole);
        // Escape counts as No.
        box.setEscapeButton(no);
        box.exec();
        *closing = box.clickedButton() == yes;
    }
    return {};
}

QString Player::itemFile(const QString& name) {
    // An existing file named by its full path is used as it is.
    const QFileInfo direct(name.trimmed());
    if (direct.isAbsolute() && direct.isFile()) {
        return direct.absoluteFilePath();
    }
    if (!store_) {
        return {};
    }
    QString error;
    // The path is returned even after an extraction error has been reported.
    const QString path = store_->itemPath(name, &error);
    if (!error.isEmpty()) {
        reportError(
            text("L_EXTRACTERROR", "This file could not be extracted and cannot be played.") +
            "\n" + error);
    }
    return path;
}

Status Player::batchCommand(const ScriptCommand& cmd, bool* handled) {
    *handled = true;
    auto param = [&](int i) { return vars_.expand(cmd.params.value(i), false); };
    const QString& n = cmd.name;
    if (n.compare("SaveScreenshot", Qt::CaseInsensitive) == 0) {
        const QString file = param(0);
        if (file.isEmpty()) {
            return Status::failure("SaveScreenshot needs a file name");
        }
        // Posted events are delivered first, so pending updates are in the grabbed image.
        QCoreApplication::sendPostedEvents();
        if (!window_ || !window_->grab().save(file)) {
            return Status::failure(QStringLiteral("SaveScreenshot could not write %1").arg(file));
        }
        return {};
    }
    if (n.compare("Answer", Qt::CaseInsensitive) == 0) {
        // Answers are used first in, first out by messageBox, fileOpenBox and exitPublication.
        answers_.append(param(0));
        return {};
    }
    if (n.compare("Echo", Qt::CaseInsensitive) == 0) {
        QTextStream(stdout) << param(0) << Qt::endl;
        return {};
    }
    if (n.compare("Assert", Qt::CaseInsensitive) == 0) {
        bool result = false;
        QString error;
        const QString a = param(0);
        const QString b = param(2);
        // The operator, parameter 1, is passed unexpanded; only the two operands are expanded.
        if (!ScriptRunner::compare(a, cmd.params.value(1), b, &result, &error)) {
            return Status::failure(error);
        }
        if (!result) {
            return Status::failure(
                QStringLiteral("Assert failed: \"%1\" %2 \"%3\"").arg(a, cmd.params.value(1), b));
        }
        return {};
    }
    if (n.compare("Click", Qt::CaseInsensitive) == 0) {
        QWidget* w = current_ ? current_->object(param(0)) : nullptr;
        if (!w) {
            return Status::failure(
                QStringLiteral("There is no object named \"%1\" on this page").arg(param(0)));
        }
        // The object's kxAction and kxWhere properties supply the script and its location, just as
        // a real click would use them.
        const QString script = w->property("kxAction").toString();
        return runner_.run(scriptLines(script), w->property("kxWhere").toString());
    }
    *handled = false;
    return {};
}

Status Player::takePendingFailure() {
    // Returns the kept failure and resets it, so each failure is reported once.
    Status s = pending_;
    pending_ = Status{};
    return s;
}

// ---- HostServices

bool Player::readVariable(const QString& name, QString* value) {
    // Returns false for an undefined variable and leaves *value unchanged.
    if (!vars_.contains(name)) {
        return false;
    }
    *value = vars_.value(name);
    return true;
}

void Player::writeVariable(const QString& name, const QString& value) {
    vars_.set(name, value);
}

void Player::runScriptCommand(const QString& command) {
    if (closed_) {
        return;
    }
    // callbackDepth is raised while the plug-in's command runs and lowered afterwards, whatever
    // the result.
    ++runner_.callbackDepth;
    Status s = runner_.runLine(command, QStringLiteral("the plug-in's command %1").arg(command));
    --runner_.callbackDepth;
    if (s.ok && !s.exitRequested) {
        return;
    }
    // Inside an action, only the first failure or exit request is kept, for the action to return.
    // Outside one, batch failures are reported, and everything else goes through handleTopStatus.
    if (runner_.actionDepth > 0) {
        if (pending_.ok && !pending_.exitRequested) {
            pending_ = s; // reported when the action returns
        }
    } else if (batch() && !s.ok) {
        reportError(s.message);
    } else {
        handleTopStatus(s);
    }
}

QStringList Player::subroutineNames() {
    QStringList names;
    for (const PubSubroutine& s : script_.subroutines()) {
        names.append(s.name);
    }
    return names;
}

uintptr_t Player::objectWindow(const QString& name) {
    QWidget* w = current_ ? current_->object(name) : nullptr;
    // Gives 0 when there is no page or no such object. winId() makes the widget a native window
    // when it is not one yet.
    return w ? static_cast<uintptr_t>(w->winId()) : 0;
}

void Player::showPluginMessage(const QString& message) {
    reportError(message);
}

// ---- PageEnvironment

QString Player::resolveFile(const QString& nameOrPath) {
    return itemFile(nameOrPath);
}

QImage Player::image(const QString& path) {
    const QFileInfo info(path);
    // The key includes the file's size and modification time, so a changed file is decoded again.
    const QString key = path + '|' + QString::number(info.size()) + '|' +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const QImage* kept = images_.object(key)) {
        return *kept;
    }
    const QImage img = kx::imaging::readPictureFile(path);
    // One bigger than the whole is shown but not kept.
    images_.insert(key, new QImage(img), std::max<qsizetype>(1, img.sizeInBytes()));
    return img;
}

} // namespace kx::player
