<!-- The adaptive method: each item on a line of its own, in its adaptive form. -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="adaptive"/>
<xsl:template match="/">
<xsl:sequence select="1, 'two', 3.5e0, xs:date('2024-01-02'), //p[1], //p[1]/@n" xmlns:xs="http://www.w3.org/2001/XMLSchema"/>
<out>element <b>made</b></out>
</xsl:template>
</xsl:stylesheet>
