#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QLocalServer;

namespace tavo {

// One running Tavo per user. The first launch listens on a local socket in the user's runtime
// folder; a later launch finds it there, asks it to come forward (as clicking a running
// application's icon would) and ends. Main thread only.
class SingleInstance : public QObject {
public:
    enum class Claim {
        primary,    // this process is the running instance and now listens
        handedOver, // the running instance took the request; this process should end
        failed,     // another instance holds the socket but did not answer
    };

    // `socketPath`: by default "tavo.instance" in the runtime folder.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the launch to a running instance, or becomes the running instance. A socket left
    // behind by an instance that ended abruptly is taken over.
    Claim claim(std::chrono::milliseconds timeout = std::chrono::seconds(3));

    // Another launch asked the running instance to come forward; on the main thread.
    std::function<void()> onReopen;

    const QString& socketPath() const { return socketPath_; }
    bool isListening() const { return server_ != nullptr; }
    static QString defaultSocketPath();

private:
    enum class Knock { answered, nobody, silent };
    Knock knock(std::chrono::milliseconds timeout);
    bool listen();
    void accept();

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

} // namespace tavo
