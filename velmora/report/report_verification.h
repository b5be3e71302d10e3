#pragma once

#include <string>

namespace velmora {

// Makes sure the template is a Word 97 document holding every bookmark of the report before any
// office starts, so that nothing else is ever filled in as the template and a faulty template
// costs no office start. A template that brings in content from outside is refused too, as
// the office would act on it for every report: a field of a fetching type (a linked picture,
// included text, a link to other data), a picture linked from a drawing shape, a VBA project or
// OLE objects. Throws OperatorFailure "报告模板不是 Word 97 文档：<path>" (also for a file over
// 64 MiB, which no template comes near), "报告模板中缺少书签 <name>。" or
// "报告模板引用了外部内容（<what>），不能使用：<path>".
void checkReportTemplate(const std::string& templatePath);

// Makes sure a saved report can be trusted: a complete Word 97 document holding every bookmark of
// the report (in any case, as Word finds them). It only reads: the report is flushed where it is
// published. An office writing to a full disk may return normally with a truncated file. Throws
// OperatorFailure "保存的试验报告不完整（磁盘可能已满）：<path>"; the file is then the caller's to
// remove.
void verifyReport(const std::string& reportPath);

}  // namespace velmora
