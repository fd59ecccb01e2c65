// A stand-in app for the engine and host tests: its root widget lists the arguments it was given, one
// per line, and a method channel "quenmoor_test/app" answers "arguments" with them. When a viewport
// plug-in serves "quorvanel/viewport", it also creates a small viewport and shows its texture.

#include <embedding/app_entry.h>
#include <embedding/method_channel.h>
#include <embedding/texture_view.h>

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace {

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
