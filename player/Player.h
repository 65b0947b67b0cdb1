// The player: opens a publication (package or folder), hosts its plug-in,
// shows its window and pages and runs its scripts; optionally a batch file.
#pragma once

#include "player/ItemStore.h"
#include "player/PageWidget.h"
#include "player/PluginHost.h"
#include "player/PubScript.h"
#include "player/ScriptRunner.h"
#include "player/Variables.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <memory>

class QAction;

namespace kx::player {

struct PlayerOptions {
    QString publication;      // package file or folder with RUNTIME.PUB
    QString plugin;           // a plug-in file to use instead of the publication's
    QString batchFile;        // --batch
    bool timing = false;      // report the time to the first page on standard error
    bool errorDialogs = true; // show errors in dialogs (never in batch mode)
};

class Player : public QObject, public ScriptHost, public HostServices, public PageEnvironment {
    Q_OBJECT
public:
    explicit Player(PlayerOptions options);
    ~Player() override;

    // Marks the moment the process started, for the first-page time.
    static void markProcessStart();

    // Opens the publication, loads the plug-in, runs the startup action and
    // shows the first page. False when the publication cannot run; the reason
    // is in lastError() and has been reported.
    bool start();
    // Runs the batch file after start(); returns the process exit code.
    int runBatch();
    // Closes the publication as Exit does: table windows settle, the plug-in
    // gets message 2 and is unloaded, extracted items are removed.
    void close();

    // Runs one script line as a button would; the status is also returned.
    Status runLine(const QString& line);

    QMainWindow* window() const { return window_; }
    Variables& variables() override { return vars_; }
    PageWidget* currentPage() const { return current_; }
    // Decoded bytes of the page pictures kept now, and the most kept.
    qsizetype keptPictureBytes() const { return images_.totalCost(); }
    qsizetype maxPictureBytes() const { return images_.maxCost(); }
    const PubScript& script() const { return script_; }
    PluginHost& plugin() { return plugin_; }
    // The menu heading or item of that MenuName, or nullptr.
    QAction* menuAction(const QString& name) const;
    // Every error reported so far (script errors, plug-in messages).
    const QStringList& errors() const { return errors_; }
    QString lastError() const { return errors_.isEmpty() ? QString() : errors_.last(); }
    // Milliseconds from process start to the first page painted; -1 before.
    qint64 firstPageMs() const { return firstPageMs_; }

signals:
    // The publication ended (Exit, window closed); code is the exit code.
    void finished(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ScriptHost
    Status gotoPage(const QString& name) override;
    Status messageBox(const QString& title, const QString& text, const QString& buttons,
                      int* pressed) override;
    Status fileOpenBox(const QString& title, const QString& filter, const QString& folder,
                       const QString& fileName, QString* chosen) override;
    Status setMenuItemVisible(const QString& name, bool visible) override;
    Status internetLink(const QString& url) override;
    Status exitPublication(const QString& title, const QString& text, bool ask,
                           bool* closing) override;
    QString itemFile(const QString& name) override;
    Status batchCommand(const ScriptCommand& command, bool* handled) override;
    Status takePendingFailure() override;
    // HostServices
    bool readVariable(const QString& name, QString* value) override;
    void writeVariable(const QString& name, const QString& value) override;
    void runScriptCommand(const QString& command) override;
    QStringList subroutineNames() override;
    uintptr_t objectWindow(const QString& name) override;
    void showPluginMessage(const QString& text) override;
    // PageEnvironment
    QString resolveFile(const QString& nameOrPath) override;
    QImage image(const QString& path) override;
    void runObjectScript(const QString& script, const QString& where) override;
    QFont defaultFont() const override { return defaultFont_; }

    bool fail(const QString& message);
    bool dialogsForErrors() const;
    void notePageShown();
    Status checkScripts() const;
    void buildMenu(class QMenu* parent, const QList<PubMenuEntry>& entries);
    void handleTopStatus(const Status& status);
    void reportError(const QString& message);
    void requestExit(int code);
    QString text(const char* key, const char* fallback) const;
    QPixmap boxImage(const char* key);
    bool batch() const { return !options_.batchFile.isEmpty(); }

    PlayerOptions options_;
    std::unique_ptr<ItemStore> store_;
    PubScript script_;
    Variables vars_;
    PluginHost plugin_;
    ScriptRunner runner_;
    QPointer<QMainWindow> window_;
    QStackedWidget* stack_ = nullptr;
    QHash<QString, PageWidget*> pages_; // by lower-case page name
    PageWidget* current_ = nullptr;
    QHash<QString, QAction*> menu_; // by lower-case MenuName
    QFont defaultFont_;
    // Pictures of the page objects by file, size and time, bounded by their
    // decoded size (bytes), the least recently used going first.
    QCache<QString, QImage> images_{32 * 1024 * 1024};
    QStringList errors_;
    QStringList answers_; // batch answers for the next dialogs
    Status pending_;
    bool closed_ = false;
    bool exiting_ = false;
    qint64 firstPageMs_ = -1;
};

} // namespace kx::player
