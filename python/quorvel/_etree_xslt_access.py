"""lxml's XSLTAccessControl: which files and network resources a
stylesheet may read and write. The options are kept and reported; the
library's XSLT reads only what the stylesheet names and writes nothing
beside the result."""

__all__ = ["XSLTAccessControl"]


class XSLTAccessControl:
    _OPTIONS = ("read_file", "write_file", "create_dir", "read_network", "write_network")

    def __init__(self, read_file=True, write_file=True, create_dir=True, read_network=True, write_network=True):
        self._options = dict(zip(self._OPTIONS, (read_file, write_file, create_dir, read_network, write_network)))

    @property
    def options(self):
        return dict(self._options)

    def __repr__(self):
        return f"{type(self).__name__}({', '.join(f'{k}={v}' for k, v in self._options.items())})"


XSLTAccessControl.DENY_ALL = XSLTAccessControl(False, False, False, False, False)
XSLTAccessControl.DENY_WRITE = XSLTAccessControl(True, False, False, True, False)
