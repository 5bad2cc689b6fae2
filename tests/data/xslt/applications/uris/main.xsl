<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:include href="inc/mod.xsl"/>
<xsl:output method="xml" indent="no" omit-xml-declaration="yes"/>
<xsl:template match="/">
<r>
<du><xsl:value-of select="document-uri(/)"/></du>
<bu><xsl:value-of select="base-uri(/)"/></bu>
<be><xsl:value-of select="base-uri(/*/a)"/></be>
<sb><xsl:value-of select="static-base-uri()"/></sb>
<dd><xsl:value-of select="document-uri(doc('other doc.xml'))"/></dd>
<dm><xsl:value-of select="document-uri(document('other doc.xml'))"/></dm>
<db><xsl:value-of select="base-uri(document('other doc.xml')/*)"/></db>
<rt><xsl:value-of select="name(doc(resolve-uri('other doc.xml', static-base-uri()))/*)"/></rt>
<ut><xsl:value-of select="normalize-space(unparsed-text('VERSION'))"/></ut>
<ul><xsl:value-of select="count(unparsed-text-lines('VERSION'))"/></ul>
<ua><xsl:value-of select="unparsed-text-available('VERSION'), unparsed-text-available('none')"/></ua>
<xsl:call-template name="m"/>
</r>
</xsl:template>
</xsl:stylesheet>
