// A stand-in app for the engine and host tests: its root widget lists the arguments it was given, one
// per line, and a method channel "quenmoor_test/app" answers "arguments" with them. When a viewport
// plug-in serves "quorvanel/viewport", it also creates a small viewport and shows its texture.
//
// The root widget's focus goes to a key log ("test-app-keys", its focus proxy). Arguments that change
// what it does (they are listed like any other):
//   --throw    the entry point throws instead of starting
//   --no-root  the entry point returns without a root widget
//   --report   standard output gets "argument: X" per argument, "layout: ltr|rtl" and, while running,
//              "focus-in" and "key: X" lines from the key log, so a test of the whole program sees
//              what reached the app

#include <embedding/app_entry.h>
#include <embedding/method_channel.h>
#include <embedding/texture_view.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

void Report(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Takes the keyboard focus for the app and counts (and, when asked, reports) what arrives.
class KeyLog : public QWidget {
public:
    explicit KeyLog(bool report) : report_(report) {
        setObjectName(QStringLiteral("test-app-keys"));
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(4);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        if (report_) Report(QStringLiteral("focus-in"));
        QWidget::focusInEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Read by tests in the same process as the property "keys".
        setProperty("keys", property("keys").toString() + event->text());
        if (report_) Report(QStringLiteral("key: ") + event->text());
        event->accept();
    }

private:
    bool report_;
};

// Owned by the root widget, so the channels go before the engine's messenger does.
class ChannelHolder : public QObject {
public:
    ChannelHolder(QObject* parent, embedding::BinaryMessenger* messenger)
        : QObject(parent), app(messenger, "quenmoor_test/app"), viewport(messenger, "quorvanel/viewport") {}
    embedding::MethodChannel app;
    embedding::MethodChannel viewport;
};

}  // namespace

EMBEDDING_APP_ENTRY(context) {
    const auto has = [&](const char* option) {
        const auto& arguments = context->arguments();
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    if (has("--throw")) throw std::runtime_error("the stand-in app was asked to fail");
    if (has("--no-root")) return;
    const bool report = has("--report");
    if (report) {
        for (const std::string& argument : context->arguments())
            Report(QStringLiteral("argument: ") + QString::fromStdString(argument));
        Report(QStringLiteral("layout: ") + (QApplication::layoutDirection() == Qt::RightToLeft
                                                 ? QStringLiteral("rtl")
                                                 : QStringLiteral("ltr")));
    }

    QString text = QStringLiteral("Quenmoor test app");
    for (const std::string& argument : context->arguments())
        text += QLatin1Char('\n') + QString::fromUtf8(argument.data(), qsizetype(argument.size()));
    auto root = std::make_unique<QWidget>();
    root->setObjectName(QStringLiteral("test-app"));
    root->setStyleSheet(QStringLiteral("background: #0d1117; color: #e6ebf2; font-size: 24px;"));
    auto* layout = new QVBoxLayout(root.get());
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("test-app-root"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto* keys = new KeyLog(report);
    layout->addWidget(keys);
    root->setFocusProxy(keys);

    auto* holder = new ChannelHolder(root.get(), context->messenger());
    std::vector<std::string> arguments = context->arguments();
    holder->app.SetMethodCallHandler(
        [arguments](const embedding::MethodCall& call, std::unique_ptr<embedding::MethodResult> result) {
            if (call.method_name() != "arguments") {
                result->NotImplemented();
                return;
            }
            embedding::EncodableList list;
            for (const auto& argument : arguments) list.emplace_back(argument);
            result->Success(embedding::EncodableValue(list));
        });

    embedding::EncodableMap size;
    size[embedding::EncodableValue("width")] = embedding::EncodableValue(int32_t(320));
    size[embedding::EncodableValue("height")] = embedding::EncodableValue(int32_t(180));
    QPointer<QWidget> guard(root.get());
    embedding::TextureRegistrar* textures = context->texture_registrar();
    holder->viewport.InvokeMethod("create", embedding::EncodableValue(size),
                                  std::make_unique<embedding::MethodResultFunctions>(
                                      [guard, layout, textures](const embedding::EncodableValue& reply) {
                                          const embedding::EncodableValue* id = reply.Find("textureId");
                                          if (!guard || !id || !id->IntegerValue()) return;
                                          auto* view =
                                              new embedding::TextureView(textures, *id->IntegerValue());
                                          view->setObjectName(QStringLiteral("test-app-viewport"));
                                          view->setFixedSize(320, 180);
                                          layout->addWidget(view, 0, Qt::AlignHCenter);
                                      },
                                      nullptr, nullptr));
    context->SetRootWidget(std::move(root));
}
