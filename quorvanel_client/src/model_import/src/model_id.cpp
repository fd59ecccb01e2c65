/*
 * Tells whether text is a model id: 36 characters, hyphens at 8, 13, 18 and 23, lower-case hex
 * elsewhere; upper-case digits fail.
 */
#include "model_import/model_id.h"

namespace qv {

bool isModelId(const QString& text) {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace qv
