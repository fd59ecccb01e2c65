// A stand-in app for the engine and host tests: its root widget lists the arguments it was given, one
// per line, and a method channel "quenmoor_test/app" answers "arguments" with them.

#include <memory>

#include <QLabel>
#include <QString>

#include <embedding/app_entry.h>
#include <embedding/method_channel.h>

namespace {

// Owned by the root widget, so the channel goes before the engine's messenger does.
class ChannelHolder : public QObject {
public:
  ChannelHolder(QObject* parent, embedding::BinaryMessenger* messenger)
      : QObject(parent), channel(messenger, "quenmoor_test/app") {}
  embedding::MethodChannel channel;
};

}  // namespace

EMBEDDING_APP_ENTRY(context) {
  QString text = QStringLiteral("Quenmoor test app");
  for (const std::string& argument : context->arguments())
    text += QLatin1Char('\n') + QString::fromUtf8(argument.data(), qsizetype(argument.size()));
  auto root = std::make_unique<QLabel>(text);
  root->setObjectName(QStringLiteral("test-app-root"));
  root->setAlignment(Qt::AlignCenter);
  root->setStyleSheet(QStringLiteral("background: #0d1117; color: #e6ebf2; font-size: 24px;"));

  auto* holder = new ChannelHolder(root.get(), context->messenger());
  std::vector<std::string> arguments = context->arguments();
  holder->channel.SetMethodCallHandler(
      [arguments](const embedding::MethodCall& call, std::unique_ptr<embedding::MethodResult> result) {
        if (call.method_name() != "arguments") {
          result->NotImplemented();
          return;
        }
        embedding::EncodableList list;
        for (const auto& argument : arguments) list.emplace_back(argument);
        result->Success(embedding::EncodableValue(list));
      });
  context->SetRootWidget(std::move(root));
}
