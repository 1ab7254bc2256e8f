"""Import of a reference module for the comparison scripts of this folder."""
import importlib
import os
import sys


def reference_module(name):
    """The module, or exit 77 (test skipped) when it is not installed.

    The Debian packages serve the system interpreter: when another python3
    comes first on the PATH, the script runs again under /usr/bin/python3.
    """
    try:
        return importlib.import_module(name)
    except ImportError:
        if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3" \
                and not os.environ.get("KORVEL_REEXEC"):
            os.environ["KORVEL_REEXEC"] = "1"
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        sys.exit(77)
