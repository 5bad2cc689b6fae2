"""The Dask example runs on a small generated folder: its report names each
file with what the workers found, in name order, from objects that went to
worker processes and back by pickling."""

import os
import subprocess
import sys
import tempfile
import unittest

import support

EXAMPLE = os.path.join(support.SOURCE_DIR, "examples", "python", "dask_folder.py")

try:
    import distributed  # noqa: F401
    HAVE_DASK = True
except ImportError:
    HAVE_DASK = False


def order(number, prices):
    items = "".join(f"<item sku='s{number}-{index}' price='{price}'/>" for index, price in enumerate(prices))
    return f"<order id='o{number}'>{items}</order>"


@unittest.skipUnless(HAVE_DASK, "python3-distributed is not installed (make deps installs it)")
class DaskExample(unittest.TestCase):
    def test_report(self):
        files = {f"order{number}.xml": order(number, [number, number * 3 + 1, 2]) for number in range(1, 7)}
        files["broken.xml"] = "<order id='b'><item sku='x' price='cheap'/></order>"
        with tempfile.TemporaryDirectory() as folder:
            for name, text in files.items():
                with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
                    file.write(text)
            environment = dict(os.environ, PYTHONPATH=os.pathsep.join(
                [support.PACKAGE_DIR] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))
            run = subprocess.run([sys.executable, EXAMPLE, folder, "--workers", "2"], env=environment,
                                 capture_output=True, text=True, timeout=600, cwd=folder)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        lines = run.stdout.splitlines()
        self.assertEqual([line.split(":")[0] for line in lines], sorted(files))
        self.assertTrue(lines[0].startswith("broken.xml: INVALID: "), lines[0])
        for number in range(1, 7):
            total = number + number * 3 + 1 + 2
            self.assertIn(f"order{number}.xml: valid: o{number}: 3 items, total {total}; "
                          f"largest s{number}-1 of order o{number}", lines)


if __name__ == "__main__":
    unittest.main()
