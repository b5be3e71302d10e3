#pragma once

#include <string>
#include <vector>

#include "word97/word97_bytes.h"

namespace velmora::word97 {

// Where the pictures placed in the text (inline, at a picture character) come from when they are
// linked rather than held in the file: the file name or URL after a picture's header, and the
// names its shape's properties give. The character formatting of `document` (the Word stream),
// whose pages `binTable` names, tells where each picture lies in `data` (the Data stream).
std::vector<std::string> linkedInlinePictureNames(const Bytes& document, const Bytes& binTable,
                                                  const Bytes& data);

}  // namespace velmora::word97
