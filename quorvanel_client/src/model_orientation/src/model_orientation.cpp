#include "model_orientation/model_orientation.h"

#include <app_data/lost_file_aside.h>
#include <model_files/model_file_io.h>

#include <QDir>
#include <nlohmann/json.hpp>

namespace qv {

ModelOrientation ModelOrientation::load(const QString& folder)
{
    ModelOrientation orientation(QDir(folder).filePath(QString::fromLatin1(kOrientationFileName)));
    if (folder.isEmpty())
        return orientation;
    if (const auto object = readModelFileObject(orientation.file_)) {
        const auto bow = object->find("bow");
        if (bow != object->end() && bow->is_string())
            orientation.bow_ = bowAxisByName(bow->get_ref<const std::string&>());
        // A bow this program does not know (a newer one's, a hand-edited one) is kept by the first
        // rewrite's copy.
        if (!orientation.bow_)
            markReadWithLoss(orientation.file_);
    }
    return orientation;
}

void ModelOrientation::setBow(BowAxis axis)
{
    bow_ = axis;
    nlohmann::ordered_json content = nlohmann::ordered_json::object();
    content["format"] = 1;
    content["bow"] = std::string(name(axis));
    // Replaced safely, so a crash mid-write cannot lose the previous bow.
    replaceKeepingLost(file_, encodeModelFile(content));
}

} // namespace qv
