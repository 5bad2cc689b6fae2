<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="deep/imp.xsl"/>
</xsl:stylesheet>
