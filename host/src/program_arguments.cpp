/*
 * Turns the arguments after the program name into UTF-8 strings, keeping one slot per argument
 * even when it is null.
 */
#include "program_arguments.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace quorvanel_host {

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) {
            arguments.emplace_back();
            continue;
        }
        // A fresh decoder each time, so hasError reflects only this argument.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(QByteArrayView(argv[i]));
        arguments.push_back(decoder.hasError() ? std::string() : text.toStdString());
    }
    return arguments;
}

}  // namespace quorvanel_host
