# The office's own floor for a batch of reports: the fill rcpreport asks for, run by the office's
# Python inside the office, so that no call crosses a pipe. rcpreport.sh puts it into a profile
# and starts the office with it; the settings come from the environment:
#   FLOOR_TEMPLATE  the template          FLOOR_COUNT  how many reports
#   FLOOR_OUT       the folder the reports and the file "floor-seconds" go to
# The time is taken inside, from the first load to the last close; "floor-error" tells a failure.
import os
import time
import traceback

import uno
from com.sun.star.beans import PropertyValue

# The example record's report, typed for every report of the batch.
FIELDS = (("sybh", "012-345"), ("sysj", "2011-07-04 09:30:15"), ("dydy", "120V"),
          ("sydy", "10.50kV"), ("dydl", "3.5A"), ("syq", ""), ("xzpl", "50.05HZ"),
          ("dldg", "45.6H"), ("jlbb", ""), ("dldr", "7.8uF"), ("nysj", "0时5分30秒"),
          ("syfs", "自动方式"), ("syrq", "2011年07月04日"))


def _property(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def _fill_reports(desktop, template, count, out):
    load = (_property("Hidden", True), _property("ReadOnly", True),
            _property("FilterName", "MS Word 97"))
    store = (_property("FilterName", "MS Word 97"), _property("Overwrite", True))
    began = time.perf_counter()
    for number in range(count):
        document = desktop.loadComponentFromURL(template, "_blank", 0, load)
        bookmarks = document.getBookmarks()
        for name, text in FIELDS:
            bookmarks.getByName(name).getAnchor().setString(text)
        document.storeToURL(uno.systemPathToFileUrl(os.path.join(out, "%d.doc" % number)), store)
        document.close(True)
    return time.perf_counter() - began


def floor(*_):
    desktop = XSCRIPTCONTEXT.getDesktop()  # noqa: F821 (given by the office)
    out = os.environ["FLOOR_OUT"]
    try:
        seconds = _fill_reports(desktop, uno.systemPathToFileUrl(os.environ["FLOOR_TEMPLATE"]),
                                int(os.environ["FLOOR_COUNT"]), out)
        with open(os.path.join(out, "floor-seconds"), "w") as result:
            result.write("%.6f\n" % seconds)
    except Exception:  # told through the file; the office must end either way
        with open(os.path.join(out, "floor-error"), "w") as result:
            result.write(traceback.format_exc())
    desktop.terminate()
