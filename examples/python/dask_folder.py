"""Processes a folder of XML files on a Dask cluster of worker processes.

    python3 dask_folder.py FOLDER [--workers N]

The schema and the stylesheet are compiled once, here, and sent to the
workers (quorvel's compiled objects pickle); each worker parses its files,
validates and transforms them, and sends back its findings with the largest
<item> of each file as an element (elements pickle as their document and
their place in it). The report lists the files in name order.
"""

import argparse
import os
import sys

import quorvel
from distributed import Client, LocalCluster

SCHEMA = b"""<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="order">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" maxOccurs="unbounded">
          <xs:complexType>
            <xs:attribute name="sku" type="xs:string" use="required"/>
            <xs:attribute name="price" type="xs:decimal" use="required"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="id" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>"""

STYLESHEET = b"""<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/order">
    <xsl:value-of select="concat(@id, ': ', count(item), ' items, total ', sum(item/@price))"/>
  </xsl:template>
</xsl:stylesheet>"""


def process(path, schema, stylesheet):
    """Runs on a worker: (file name, valid, summary, largest item or None)."""
    document = quorvel.parse(path)
    valid = schema.validate(document)
    summary = stylesheet(document) if valid else "; ".join(error.message for error in schema.error_log)
    items = document.getroot().findall("item")
    largest = max(items, key=lambda item: float(item.get("price") or 0), default=None) if valid else None
    return os.path.basename(path), valid, summary.strip(), largest


def main(arguments):
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("folder")
    options.add_argument("--workers", type=int, default=2)
    options = options.parse_args(arguments)
    paths = sorted(os.path.join(options.folder, name) for name in os.listdir(options.folder)
                   if name.endswith(".xml"))
    schema, stylesheet = quorvel.XMLSchema(SCHEMA), quorvel.XSLT(STYLESHEET)
    with LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        # Sent once to every worker, not once per task.
        schema_future, stylesheet_future = client.scatter([schema, stylesheet], broadcast=True)
        futures = client.map(process, paths, schema=schema_future, stylesheet=stylesheet_future)
        results = client.gather(futures)
    for name, valid, summary, largest in sorted(results, key=lambda result: result[0]):
        line = f"{name}: {'valid' if valid else 'INVALID'}: {summary}"
        if largest is not None:
            # The element came back with its document: its parent is there.
            line += f"; largest {largest.get('sku')} of order {largest.getparent().get('id')}"
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
