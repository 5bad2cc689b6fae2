<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:d="http://dita.oasis-open.org/architecture/2005/" xmlns:xs="http://www.w3.org/2001/XMLSchema"
    exclude-result-prefixes="#all">
  <!-- Namespace declarations the DTD gives by default bind the prefixes of
       attributes it defaults and of attributes the document writes; a
       declaration the element makes itself stands over the default. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <r version="{topic/@d:DITAArchVersion}" class="{topic/@class}" title="{topic/title/@class}">
      <xsl:for-each select="//p/@*">
        <a name="{name()}" uri="{namespace-uri()}" value="{.}"/>
      </xsl:for-each>
      <now stamp="{current-dateTime() instance of xs:dateTimeStamp}"/>
    </r>
  </xsl:template>
</xsl:stylesheet>
