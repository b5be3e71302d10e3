/*
 * Opens the record archive: the constructor connects, prepares the schema as the access allows and
 * notes whether test objects and adds are possible; requireWritable turns a read-only archive into
 * an operator's message.
 */
#include "archive/archive.h"

#include "archive/archive_schema.h"
#include "system/operator_failure.h"

namespace velmora {

Archive::Archive(const ArchiveLocation& location, Access access)
    : location_(location), connection_(std::make_unique<ArchiveConnection>(location, access)) {
    // The version that prepareArchiveSchema gives decides it: an archive below
    // testObjectsSchemaVersion holds no test objects.
    holdsTestObjects_ = prepareArchiveSchema(*connection_, access) >= testObjectsSchemaVersion;
    readOnly_ = !connection_->mayAdd();
}

Archive::~Archive() = default;

void Archive::requireWritable() const {
    if (readOnly_) {
        throw OperatorFailure("试验记录档案 " + location_.describe().toStdString() +
                              " 是只读的：可以查找，不能添加");
    }
}

}  // namespace velmora
