"""quorvel.isoschematron: ISO Schematron validation with lxml.isoschematron's
spelling, on the library's own Schematron reader.

    from quorvel import etree, isoschematron
    schematron = isoschematron.Schematron(etree.parse("rules.sch"), store_report=True)
    schematron.validate(doc); schematron.validation_report
"""

from ._etree_validators import Schematron, SchematronError, SchematronParseError, SchematronValidateError

__all__ = ["Schematron", "SchematronError", "SchematronParseError", "SchematronValidateError", "SCHEMATRON_NS",
           "SVRL_NS"]

SCHEMATRON_NS = "http://purl.oclc.org/dsdl/schematron"
SVRL_NS = "http://purl.oclc.org/dsdl/svrl"
